// lumivale-studio info: what a project holds, as text or as one JSON object.
#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "codecs/uJpeg.h"
#include "codecs/uMaskCodec.h"
#include "core/uAnsiText.h"
#include "core/uTextCodec.h"
#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "objects/uAnimObject.h"
#include "project/uBundleReader.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

// Describes a project from its stored data, without decoding its pictures. Run loads the project
// with decoding switched off, then reads the bundle header if the input has one. ProjectJson
// gathers the project into one JSON object, which is either printed as it is or used by PrintText
// for its texts, while the numbers there come mostly from the project itself. Facts works out the
// picture sizes and mask areas for both forms.
const char* const kAbout =
    "Loads the project file INPUT and prints its title, description, picture, mask,\n"
    "wave sets, weather, sound effects, objects and build options. For a built\n"
    "screensaver or program, also what its bundle header says: sound and music on or\n"
    "off, the music file and the two volumes, and what kind of program carries the\n"
    "bundle: Linux (this system's player), Windows (a build made on Windows: 'convert'\n"
    "puts its bundle on this player), none (a bare bundle) or unknown.\n";

// The options returned here write into this object's members, so it must outlive them.
struct TInfoArgs {
  std::string Input;
  bool Json = false;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("INPUT", Input).Flag("--json", Json).Help("print one JSON object instead of text");
    return options;
  }
};

const std::string kUsage =
    TInfoArgs().Options().Usage("info", kAbout, "Exit status: 0 success, 1 INPUT refused, 2 bad usage.\n");

// The header (file 0) of the bundle that path carries; null for a plain project file.
std::unique_ptr<TMemIniFile> BundleHeader(const std::string& path) {
  std::string text;
  try {
    // Read in place: a header claiming gigabytes is refused, not copied out.
    if (!ReadBundleHeaderText(path, text)) return nullptr;
  } catch (const ELumiError& e) {
    // Searching backwards from position 0 tests whether the message starts with the path. "a.scr:
    // damaged" stays as it is, while "damaged" becomes "a.scr: damaged", so the path is not named
    // twice.
    const std::string msg = e.what();
    throw ELumiError(msg.rfind(path + ": ", 0) == 0 ? msg : path + ": " + msg);
  }
  auto header = std::make_unique<TMemIniFile>();
  header->SetText(text);
  return header;
}

// The keys the player reads, with the defaults it reads them with.
nlohmann::json HeaderJson(const TMemIniFile& h) {
  // The file name is turned into UTF-8 because the JSON library throws on other bytes when it
  // writes the text.
  return {{"sound", h.ReadBool("Header", "Sound", false)},
          {"music", h.ReadBool("Header", "Music", false)},
          {"musicFile", AnsiToUtf8(h.ReadString("Header", "MusicFile", ""))},
          {"musicVolume", h.ReadInteger("Header", "MusicVolume", 100)},
          {"soundVolume", h.ReadInteger("Header", "SoundVolume", 100)}};
}

// The sizes as stored and the mask's areas counted from its runs: info decodes no
// picture, so a small file claiming huge ones costs nothing to describe.
struct TPictureFacts {
  int ThumbW = 0, ThumbH = 0, MaskW = 0, MaskH = 0;
  // Index 0 counts dry land and index 1 to 6 the areas of wave sets 0 to 5. The braces set all
  // seven to 0, which the branch without a mask relies on.
  std::array<int64_t, 7> Areas{};
};

TPictureFacts Facts(const TProject& p) {
  TPictureFacts f;
  const std::string& thumb = p.ThumbnailJpeg();
  try {
    if (!thumb.empty()) ReadJpegSize(reinterpret_cast<const uint8_t*>(thumb.data()), thumb.size(), f.ThumbW, f.ThumbH);
  } catch (const ELumiError&) {
    // Both sizes are reset because the reader may have set one before it failed. A bad thumbnail
    // then shows as 0 x 0 and doesn't stop the command.
    f.ThumbW = f.ThumbH = 0;  // the player and a save ignore one that does not decode
  }
  const TDynIntArray& runs = p.MaskRuns();
  // The first two numbers of the runs are the mask's width and height, so the length is tested
  // before they are read. A mask of 0 x 0 counts as absent.
  if (runs.size() >= 2 && (runs[0] != 0 || runs[1] != 0)) {
    f.MaskW = runs[0];
    f.MaskH = runs[1];
    f.Areas = MaskAreas(runs);
  } else {
    // An absent mask plays as no water under the whole picture.
    f.MaskW = p.OrgWidth;
    f.MaskH = p.OrgHeight;
    // One side is widened before multiplying so that the product can't overflow an int. A project
    // of 800 x 600 without a mask gives 480000 pixels of dry land.
    f.Areas[0] = static_cast<int64_t>(p.OrgWidth) * p.OrgHeight;
  }
  return f;
}

// The key names and value types here are also a contract with PrintText, which reads some of them
// back; renaming one means changing both.
nlohmann::json ProjectJson(TProject& p) {
  using nlohmann::json;
  json j;
  j["title"] = AnsiToUtf8(p.Title);
  j["description"] = AnsiToUtf8(p.Description);
  const TPictureFacts f = Facts(p);
  // The size comes from the project's stored fields, as the picture itself is not decoded here.
  // That is why "image" and the two org keys carry the same numbers.
  j["image"] = {{"width", p.OrgWidth}, {"height", p.OrgHeight}};
  j["orgWidth"] = p.OrgWidth;
  j["orgHeight"] = p.OrgHeight;
  j["thumbnail"] = {{"width", f.ThumbW}, {"height", f.ThumbH}};
  json areas = json::array();
  for (int64_t a : f.Areas) areas.push_back(a);
  j["mask"] = {{"width", f.MaskW}, {"height", f.MaskH}, {"areas", areas}};
  json waves = json::array();
  // The sets go out in order without a number of their own, so a set's position in the array is
  // its number.
  for (int i = 0; i < kWaveSetCount; ++i) {
    const TWaveParam& w = p.WaveParam(i);
    waves.push_back({{"amp", w.Amp()},
                     {"freq", w.Freq()},
                     {"speed", w.Speed()},
                     {"direction", w.Direction()},
                     {"horizontal", w.Horizontal()},
                     {"vertical", w.Vertical()},
                     {"perspective", w.Perspective()},
                     {"remainder", w.Remainder()},
                     {"distortion", w.Distortion()},
                     {"enabled", w.Enabled()},
                     {"mirror", w.Mirror()}});
  }
  j["waves"] = waves;
  const TWeatherParam& w = p.Weather();
  j["weather"] = {{"type", w.WeatherType()}, {"param1", w.Param1()}, {"param2", w.Param2()},
                  {"param3", w.Param3()},    {"param4", w.Param4()}, {"param5", w.Param5()}};
  j["soundEffectCount"] = p.SoundEffectCount();
  json sounds = json::array();
  // The whole slot array is written, while soundEffectCount above is the project's own count, so
  // the two numbers can differ.
  for (const TSoundRec& s : p.SoundEffect)
    sounds.push_back({{"file", AnsiToUtf8(s.SoundFile)},
                      {"option", s.SoundOption},
                      {"minDelay", s.MinDelay},
                      {"maxDelay", s.MaxDelay}});
  j["sounds"] = sounds;
  json objects = json::array();
  for (int32_t i = 0; i < p.Objects().Count(); ++i) {
    TAnimObject* o = p.Objects().Objects(i);
    objects.push_back({{"index", i}, {"type", o->ObjType()}, {"data", AnsiToUtf8(o->GetData())}});
  }
  j["objects"] = objects;
  const TExtraInfo& e = p.ExtraInfo();
  j["extraInfo"] = {{"buildScrFile", AnsiToUtf8(e.BuildScrFile)},
                    {"buildScrMusicFile", AnsiToUtf8(e.BuildScrMusicFile)},
                    {"buildScrMusic", e.BuildScrMusic},
                    {"buildScrSound", e.BuildScrSound},
                    {"buildExeFile", AnsiToUtf8(e.BuildExeFile)},
                    {"buildExeMusicFile", AnsiToUtf8(e.BuildExeMusicFile)},
                    {"buildExeMusic", e.BuildExeMusic},
                    {"buildExeSound", e.BuildExeSound}};
  return j;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }
const char* OnOff(bool b) { return b ? "on" : "off"; }

// The values are read back with fixed types, and get throws on a mismatch, so this has to stay in
// step with HeaderJson.
void PrintHeader(const nlohmann::json& h) {
  std::printf("bundle header: sound %s, music %s", OnOff(h["sound"].get<bool>()), OnOff(h["music"].get<bool>()));
  const std::string music = h["musicFile"].get<std::string>();
  if (!music.empty()) std::printf(" (file \"%s\")", music.c_str());
  std::printf(", music volume %d, sound volume %d\n", h["musicVolume"].get<int>(), h["soundVolume"].get<int>());
}

// Texts from the file, for the terminal: control characters escaped.
std::string Shown(const nlohmann::json& text) { return EscapeControls(text.get<std::string>()); }

// A caption's stored Text (encoded) as its lines read: "Hello" / "World".
std::string CaptionText(const std::string& data) {
  // The key counts only at the start of the data or right after a line break, so a longer key that
  // merely ends in "Text=" is not taken for it.
  size_t key = data.rfind("Text=", 0) == 0 ? 0 : data.find("\nText=");
  if (key == std::string::npos) return {};
  // In "Left=3\nText=abc\r\n" the search finds the break at 6, so key moves to 7, the value starts
  // at 12 and ends at 15, which gives "abc".
  if (data[key] == '\n') ++key;
  const size_t from = key + 5, end = data.find_first_of("\r\n", from);
  std::string plain;
  try {
    // When no line break follows, npos is passed as the length and substr takes the rest of the
    // data.
    plain = AnsiToUtf8(DecodeText(data.substr(from, end == std::string::npos ? end : end - from)));
  } catch (const std::exception&) {
    // Text that can't be decoded only loses its caption line; the rest of the listing still
    // prints.
    return {};
  }
  std::string out;
  // "Hello\r\nWorld" is cut at 5, goes on at 7 and ends at 12; b then becomes 14 and the loop
  // stops. A break at the very end adds no empty line.
  for (size_t b = 0; b < plain.size();) {
    size_t e = plain.find("\r\n", b);
    if (e == std::string::npos) e = plain.size();
    out += (out.empty() ? "\"" : " / \"") + EscapeControls(plain.substr(b, e - b)) + "\"";
    b = e + 2;
  }
  return out;
}

void PrintText(TProject& p) {
  const nlohmann::json j = ProjectJson(p);
  std::printf("title:        %s\n", Shown(j["title"]).c_str());
  std::printf("description:  %s\n", Shown(j["description"]).c_str());
  const TPictureFacts f = Facts(p);
  std::printf("picture:      %d x %d (design size %d x %d)\n", p.OrgWidth, p.OrgHeight, p.OrgWidth, p.OrgHeight);
  std::printf("thumbnail:    %d x %d\n", f.ThumbW, f.ThumbH);
  std::printf("mask:         %d x %d\n", f.MaskW, f.MaskH);
  const auto& areas = f.Areas;
  std::printf("  dry land:   %lld pixels\n", static_cast<long long>(areas[0]));
  // Area 0 is printed above as dry land, so the loop starts at 1, and area i belongs to wave set i
  // - 1.
  for (int i = 1; i < 7; ++i)
    std::printf("  area %d:     %lld pixels (wave set %d)\n", i, static_cast<long long>(areas[static_cast<size_t>(i)]),
                i - 1);
  for (int i = 0; i < kWaveSetCount; ++i) {
    const TWaveParam& w = p.WaveParam(i);
    // The engine moves a wave set's area wherever the mask has its colour; the stored
    // "enabled" flag is carried in the file but never consulted, so what a person wants
    // to know is whether the set plays.
    const int64_t pixels = i + 1 < static_cast<int>(areas.size()) ? areas[static_cast<size_t>(i + 1)] : 0;
    // Three answers are possible: the set has pixels, its area exists but is empty, or no area
    // belongs to it.
    const std::string plays = pixels > 0 ? "plays (area " + std::to_string(i + 1) + ")"
                              : i + 1 < static_cast<int>(areas.size()) ? "does not play (no pixels of its mask colour)"
                                                                        : "does not play (no mask colour drives it)";
    std::printf(
        "wave set %d:   %s; amp %d, freq %d, speed %d, direction %d, horizontal %s, vertical %s, perspective %s, "
        "remainder %d, distortion %d, mirror %s (stored flag \"enabled\" %s, not used)\n",
        i, plays.c_str(), w.Amp(), w.Freq(), w.Speed(), w.Direction(), YesNo(w.Horizontal()), YesNo(w.Vertical()),
        YesNo(w.Perspective()), w.Remainder(), w.Distortion(), YesNo(w.Mirror()), YesNo(w.Enabled()));
  }
  const TWeatherParam& w = p.Weather();
  static const char* kWeather[] = {"none", "snow", "rain"};
  // The type comes from the file and may be any number, so it is tested before it picks a name;
  // type 3 prints as "unknown".
  std::printf("weather:      %s (type %d), params %d %d %d %d %d\n",
              w.WeatherType() >= 0 && w.WeatherType() <= 2 ? kWeather[w.WeatherType()] : "unknown",
              w.WeatherType(), w.Param1(), w.Param2(), w.Param3(), w.Param4(), w.Param5());
  std::printf("sound effects in use: %d\n", p.SoundEffectCount());
  // Unused slots are listed too, so that slot numbers stay the same from one project to the next.
  for (int i = 0; i < kSoundSlots; ++i) {
    const TSoundRec& s = p.SoundEffect[static_cast<size_t>(i)];
    std::printf("  sound %d:    \"%s\" option %d, delay %d..%d s\n", i, EscapeControls(AnsiToUtf8(s.SoundFile)).c_str(),
                s.SoundOption, s.MinDelay, s.MaxDelay);
  }
  std::printf("objects:      %d\n", p.Objects().Count());
  for (const auto& o : j["objects"]) {
    const std::string data = o["data"].get<std::string>();
    std::printf("  object %d (%s):\n%s\n", o["index"].get<int>(), Shown(o["type"]).c_str(),
                EscapeControls(data, true).c_str());
    // An object without a Text key, or with an empty one, gives an empty string and gets no
    // caption line.
    if (const std::string text = CaptionText(data); !text.empty()) std::printf("  caption text: %s\n", text.c_str());
  }
  const auto& e = j["extraInfo"];
  std::printf("build screensaver: file \"%s\", music \"%s\" (%s), sound %s\n",
              Shown(e["buildScrFile"]).c_str(), Shown(e["buildScrMusicFile"]).c_str(),
              YesNo(e["buildScrMusic"].get<bool>()), YesNo(e["buildScrSound"].get<bool>()));
  std::printf("build program:     file \"%s\", music \"%s\" (%s), sound %s\n",
              Shown(e["buildExeFile"]).c_str(), Shown(e["buildExeMusicFile"]).c_str(),
              YesNo(e["buildExeMusic"].get<bool>()), YesNo(e["buildExeSound"].get<bool>()));
}

int Run(const TCommand& self, const TArgs& args) {
  TInfoArgs a;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  const std::string& input = a.Input;
  const bool json = a.Json;
  TProject project;
  // Only the stored sizes of the pictures are shown: none of them is decoded.
  project.DeferPicture = true;
  // Both switches must be set before the load below, which is where the pictures would be decoded.
  project.DecodeMaskAndThumbnail = false;
  LoadProjectInput(input, project, TInputFiles::ifAsStored);
  // A null header marks a plain project file, and the code below uses it to leave out everything
  // about the bundle.
  const std::unique_ptr<TMemIniFile> header = BundleHeader(input);
  TCarrierKind carrier = TCarrierKind::ckNone;
  if (header) BundleCarrier(input, carrier);
  if (json) {
    nlohmann::json j = ProjectJson(project);
    // For a plain project file the two bundle keys are missing altogether, not null, so a reader
    // of the JSON should test for them.
    if (header) {
      j["bundle"] = HeaderJson(*header);
      j["bundleCarrier"] = CarrierKindName(carrier);
    }
    // The 2 is the indent. dump throws on text that is not valid UTF-8, which is why the stored
    // strings pass through AnsiToUtf8 first.
    std::printf("%s\n", j.dump(2).c_str());
    return 0;
  }
  PrintText(project);
  if (header) {
    PrintHeader(HeaderJson(*header));
    std::printf("bundle carried by: %s%s\n", CarrierKindName(carrier),
                carrier == TCarrierKind::ckWindows ? " program ('lumivale-studio convert' makes a Linux one of it)"
                : carrier == TCarrierKind::ckLinux ? " program"
                                                   : "");
  }
  return 0;
}

// Built at program start from kUsage, so it has to stay below that string.
const TCommandRegistrar kRegistrar({"info", "show what a project holds", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
