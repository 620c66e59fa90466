#include "tools/uSceneChecks.h"

#include <algorithm>

#include "codecs/uMaskCodec.h"
#include "core/uAnsiText.h"
#include "core/uIniFiles.h"

namespace lumi::tool {
namespace {

constexpr TParamRange kWave[] = {
    {"Amp", 0, 100, "6", "amplitude: how many pixels a water pixel is taken from", "a wave that tears the area apart"},
    {"Freq", 0, 100, "17", "wave periods over the picture's height (0: the area rises and falls as one)",
     "waves finer than a pixel, seen as noise"},
    {"Speed", 0, 360, "15", "degrees of phase per frame at 100% speed (the sign comes from Direction)",
     "a wave that jumps instead of flowing"},
    {"Direction", 0, 5, "1",
     "0 up, 1 down, 2 right and 3 left fanning from the right/left edge, 4 right and 5 left fanning from the "
     "left/right edge",
     "plays as 1 (down)"},
    {"Horizontal", 0, 1, "0", "1: pixels also move sideways", "counts as 1"},
    {"Vertical", 0, 1, "1", "1: pixels move up and down", "counts as 1"},
    {"Perspective", 0, 1, "1", "1: waves flat and dense at the area's top, full size at its bottom", "counts as 1"},
    {"Remainder", 1, 360, "360", "profile length of one period in degrees (360: a plain cosine, less: a saw)",
     "0 or less plays as 360"},
    {"Distortion", 0, 50, "0", "random per-column offset of 0..N-1 pixels (a shimmer)", "columns fall apart"},
    {"Enabled", 0, 1, "0", "kept for the studio; an area plays whenever its colour is in the mask", "counts as 1"},
    {"Mirror", 0, 1, "0", "1: the area reflects the picture above its top edge", "counts as 1"},
};

constexpr TParamRange kWeatherCommon[] = {
    {"WeatherType", 0, 2, "0", "0 none, 1 snow, 2 rain", "draws no weather"},
    {"Param1", 0, 1000, "0", "number of flakes or drops", "more than 1000 are 1000"},
    {"Param2", 0, 20, "0",
     "fall speed: an index into 10 20 30 45 50 60 70 75 80 90 100 120 140 160 180 200 220 240 360 480 500 "
     "percent (10 is 100%)",
     "a speed the table does not hold"},
};
constexpr TParamRange kSnowParam3 = {"Param3", 0, 8, "4", "snow: largest flake size in pixels (flakes are S-2..S)",
                                     "more than 8 is 8"};
constexpr TParamRange kRainParam3 = {"Param3", 0, 180, "0",
                                     "rain: fall angle in degrees (90 straight down, less drifts left, more right)",
                                     "falls upwards"};
constexpr TParamRange kParam4 = {"Param4", 0, 100, "0", "rain: streak length in tenths (10 natural); unused by snow",
                                 "streaks across the screen"};
constexpr TParamRange kParam5 = {"Param5", 0, 10, "snow 9, rain 6",
                                 "opacity in tenths (0 takes the preset)", "the opacity wraps round"};

}  // namespace

std::span<const TParamRange> WaveRanges() { return kWave; }

std::span<const TParamRange> WeatherRanges(int32_t weatherType) {
  static const TParamRange kSnow[] = {kWeatherCommon[0], kWeatherCommon[1], kWeatherCommon[2], kSnowParam3, kParam4,
                                      kParam5};
  static const TParamRange kRain[] = {kWeatherCommon[0], kWeatherCommon[1], kWeatherCommon[2], kRainParam3, kParam4,
                                      kParam5};
  return weatherType == 2 ? std::span<const TParamRange>(kRain) : std::span<const TParamRange>(kSnow);
}

std::span<const TParamRange> WeatherHelpRanges() {
  static const TParamRange kParam3 = {"Param3", 0, 180, "0",
                                      "snow: largest flake size 0..8 in pixels (flakes are S-2..S); rain: fall "
                                      "angle in degrees (90 straight down, less drifts left, more right)",
                                      ""};
  static const TParamRange kHelp[] = {kWeatherCommon[0], kWeatherCommon[1], kWeatherCommon[2], kParam3, kParam4,
                                      kParam5};
  return kHelp;
}

std::vector<std::string> UnseenWeather(int32_t weatherType, const std::array<int32_t, 4>& p) {
  std::vector<std::string> out;
  if (weatherType != 1 && weatherType != 2) return out;
  const bool rain = weatherType == 2;
  if (p[0] <= 0) out.push_back(std::string("Param1: ") + std::to_string(p[0]) + " " + (rain ? "drops" : "flakes") +
                               " draw nothing (give a number of them, e.g. 300)");
  if (rain && p[1] == 0) out.push_back("Param2: 0 falls at 10 % of the normal speed (10 is 100 %)");
  if (rain && p[3] <= 0)
    out.push_back("Param4: " + std::to_string(p[3]) + " makes streaks of no length: no rain is drawn (10 is natural)");
  if (rain && (p[2] % 180 == 0))
    out.push_back("Param3: " + std::to_string(p[2]) + " blows the rain flat (90 falls straight down)");
  return out;
}

const TParamRange* FindRange(std::span<const TParamRange> ranges, const std::string& key) {
  for (const TParamRange& r : ranges)
    if (SameText(r.Key, key)) return &r;
  return nullptr;
}

std::string RangeWarning(const std::string& section, const TParamRange& range, int32_t value) {
  if (value >= range.Min && value <= range.Max) return {};
  return "[" + section + "] " + range.Key + ": " + std::to_string(value) + " is outside " +
         std::to_string(range.Min) + ".." + std::to_string(range.Max) + " (" + range.Outside + ")";
}

int64_t StrayMaskPixels(const TBitmap32& maskPicture) {
  int64_t stray = 0;
  for (int32_t y = 0; y < maskPicture.Height(); ++y) {
    const TColor32* row = maskPicture.ScanLine(y);
    for (int32_t x = 0; x < maskPicture.Width(); ++x) {
      const TColor32 c = row[x] & 0x00FFFFFFu;
      if (c != 0 && c != 0x00FFFFFFu && MaskColorToIndex(c) == 0) ++stray;
    }
  }
  return stray;
}

int LostCharacters(const std::string& utf8) {
  const std::string ansi = Utf8ToAnsi(utf8);
  const auto typed = std::count(utf8.begin(), utf8.end(), '?');
  return static_cast<int>(std::count(ansi.begin(), ansi.end(), '?') - typed);
}

}  // namespace lumi::tool
