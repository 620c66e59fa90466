#pragma once
// What the scene command checks without refusing the scene: the ranges the effect
// parameters use, mask pixels that no water area claims, and text that Windows-1252
// cannot hold. `new` warns about each and still writes the project; its help is written
// from the same tables, so the help and the warnings never disagree. Main thread only.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/uBitmap32.h"

namespace lumi::tool {

// One key of a [WaveN] or [Weather] section.
struct TParamRange {
  const char* Key;
  int32_t Min, Max;      // the range the effect uses; a value outside still plays
  const char* Preset;    // what a missing key takes
  const char* Meaning;   // one line for the help
  const char* Outside;   // what a value outside the range does
};

std::span<const TParamRange> WaveRanges();
// The weather keys; Param3's range depends on the weather type (1 snow, 2 rain).
std::span<const TParamRange> WeatherRanges(int32_t weatherType);

// The weather keys as the help lists them: Param3 once, with its meaning for each type.
std::span<const TParamRange> WeatherHelpRanges();
// A [Weather] section that shows rain everyone sees, for the help and the example.
inline constexpr char kVisibleRain[] = "WeatherType=2 Param1=300 Param2=10 Param3=90 Param4=10 Param5=6";

// "Param4: 0 ..." for each weather key left at a value that shows nothing or next to
// nothing (no flakes or drops; rain: streaks of length 0, a fall at 10 %, blown flat); the values
// are Param1..Param4. Empty for no weather.
std::vector<std::string> UnseenWeather(int32_t weatherType, const std::array<int32_t, 4>& params);

// The row of key (letter case ignored), or null.
const TParamRange* FindRange(std::span<const TParamRange> ranges, const std::string& key);

// "[Wave0] Amp: 400 is outside 0..100 (...)", or empty when value is in range.
std::string RangeWarning(const std::string& section, const TParamRange& range, int32_t value);

// Pixels of a mask picture that are neither one of the six mask colours nor plain land
// (black or white); alpha is ignored. Such pixels count as dry land.
int64_t StrayMaskPixels(const TBitmap32& maskPicture);

// Characters of a UTF-8 text that become "?" in Windows-1252 (a "?" typed as such is not
// counted; bytes that are not UTF-8 are).
int LostCharacters(const std::string& utf8);

}  // namespace lumi::tool
