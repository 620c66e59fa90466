#include "tools/uSceneReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <span>

#include "codecs/uMaskCodec.h"
#include "codecs/uPictureLoader.h"
#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uFileRead.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uTextCodec.h"
#include "objects/uObjectKeys.h"
#include "tools/uOutsideFiles.h"
#include "tools/uSceneChecks.h"

namespace lumi::tool {
namespace {

// Warnings name the scene file, the section and the key, like the refusals.
class TWarnings {
public:
  explicit TWarnings(const TSceneWarning& sink) : FSink(sink) {}
  void Add(const std::string& text) {
    if (!text.empty() && FSink) FSink(text);
  }
  // A text a person typed, on its way to Windows-1252.
  std::string Ansi(const std::string& section, const std::string& key, const std::string& utf8) {
    if (const int lost = LostCharacters(utf8))
      Add("[" + section + "] " + key + ": " + std::to_string(lost) +
          (lost == 1 ? " character" : " characters") + " that Windows-1252 cannot hold became \"?\"");
    return Utf8ToAnsi(utf8);
  }

private:
  const TSceneWarning& FSink;
};

class TScene {
public:
  TScene(std::string fileName, std::vector<std::string>& files, bool allowOutside)
      : FFileName(std::move(fileName)), FIni(FFileName), FFiles(files), FAllowOutside(allowOutside) {
    // Absolute, so that the paths stored in the project still hold from another folder.
    std::error_code ec;
    const auto dir = std::filesystem::absolute(ExtractFilePath(FFileName).empty() ? "." : ExtractFilePath(FFileName), ec);
    FDir = ec ? ExtractFilePath(FFileName) : dir.lexically_normal().string();
    if (!FDir.empty() && FDir.back() != '/') FDir += '/';
    // The text as written, so that a mistake names its line (the INI store keeps none).
    try {
      const std::string text = ReadFileWhole(FFileName, TMemIniFile::kMaxFileSize);
      for (size_t b = 0, e; b < text.size(); b = e + 1) {
        e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        FLines.push_back(TrimWhite(text.substr(b, e - b)));
      }
    } catch (const ELumiError&) {
    }
  }

  [[noreturn]] void Fail(const std::string& section, const std::string& key, const std::string& why) const {
    std::string where = "[" + section + "]";
    if (!key.empty()) where += " " + key;
    const int line = LineOf(section, key);
    throw ELumiError(FFileName + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + where + ": " + why);
  }

  // The line (from 1) of the key in the section, or of the section's header for no key; 0
  // when not found (a key that is missing).
  int LineOf(const std::string& section, const std::string& key) const {
    bool inside = false;
    for (size_t i = 0; i < FLines.size(); ++i) {
      const std::string& l = FLines[i];
      if (!l.empty() && l[0] == '[') {
        const size_t close = l.find(']');
        inside = close != std::string::npos && SameText(TrimWhite(l.substr(1, close - 1)), section);
        if (inside && key.empty()) return static_cast<int>(i + 1);
        continue;
      }
      if (inside && !key.empty() && SameText(TrimWhite(l.substr(0, l.find('='))), key)) return static_cast<int>(i + 1);
    }
    return 0;
  }

  // A line in the section that holds no '=' and reads as this key ("Amp 8").
  bool WithoutEquals(const std::string& section, const std::string& key) const {
    const int line = LineOf(section, key);
    return line > 0 && FLines[static_cast<size_t>(line - 1)].find('=') == std::string::npos;
  }

  const TMemIniFile& Ini() const { return FIni; }
  bool Has(const std::string& s, const std::string& k) const { return FIni.ValueExists(s, k); }
  std::string Str(const std::string& s, const std::string& k) const { return FIni.ReadString(s, k, ""); }

  int32_t Int(const std::string& s, const std::string& k, int32_t def) const {
    if (!Has(s, k)) return def;
    int32_t v;
    if (!TryStrToInt(TrimWhite(Str(s, k)), v)) Fail(s, k, "'" + Str(s, k) + "' is not an integer");
    return v;
  }

  // A path from the scene: relative ones are taken from the scene's folder.
  std::string Path(const std::string& s, const std::string& k) const {
    std::string p = Str(s, k);
    if (p.empty()) Fail(s, k, "is empty");
    p = p[0] == '/' ? p : FDir + p;
    FFiles.push_back(p);
    return p;
  }

  std::string ExistingFile(const std::string& s, const std::string& k) const {
    std::string p = Path(s, k);
    if (!FileExists(p)) Fail(s, k, "file '" + p + "' does not exist");
    // A scene from elsewhere must not pack private files into a project others may read.
    if (!FAllowOutside && !LiesWithin(p, {FDir}))
      Fail(s, k, "file '" + p + "' lies outside the scene's folder " + FDir + "; " + OutsideAdvice());
    return p;
  }

  void OnlyKeys(const std::string& s, const std::set<std::string>& allowed,
                bool (*extra)(const std::string&) = nullptr) const {
    for (const auto& key : FIni.ReadSection(s)) {
      bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) { return SameText(a, key); });
      if (!ok && WithoutEquals(s, key)) Fail(s, key, "the line has no '=' (write Key=Value, e.g. Amp=8)");
      if (!ok && !(extra && extra(key))) Fail(s, key, "unknown key");
    }
  }

private:
  std::string FFileName, FDir;
  TMemIniFile FIni;
  std::vector<std::string> FLines;  // trimmed
  std::vector<std::string>& FFiles;
  bool FAllowOutside = false;
};

// Section name "<prefix><n>" with n in 0..max, or -1.
int NumberedSection(const std::string& name, const std::string& prefix, int max) {
  if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) return -1;
  std::string digits = name.substr(prefix.size());
  if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int n = std::stoi(digits);
  return n <= max ? n : -1;
}

bool IsLineKey(const std::string& key) { return NumberedSection(key, "Line", 999) >= 0; }

// The keys an object section of kind `kind` may hold.
std::set<std::string> ObjectKeyNames(TObjectKeys kind) {
  std::set<std::string> names;
  for (TObjectKeys keys : {CommonObjectKeys(), kind})
    for (const TObjectKey& k : keys) names.insert(k.Name);
  return names;
}

void ReadProject(const TScene& sc, TProject& project, TWarnings& warn) {
  const std::string s = "Project";
  if (!sc.Ini().SectionExists(s)) sc.Fail(s, "", "section is missing");
  sc.OnlyKeys(s, {"Title", "Description", "Picture", "Mask"});
  if (!sc.Has(s, "Picture")) sc.Fail(s, "Picture", "is missing");
  std::string picture = sc.ExistingFile(s, "Picture");
  try {
    project.InsertImageFromFile(picture, true);
  } catch (const ELumiError& e) {
    sc.Fail(s, "Picture", e.what());
  }
  project.Title = warn.Ansi(s, "Title", sc.Str(s, "Title"));
  project.Description = warn.Ansi(s, "Description", sc.Str(s, "Description"));
  if (!sc.Has(s, "Mask")) return;
  std::string maskFile = sc.ExistingFile(s, "Mask");
  TLoadedPicture mask;
  try {
    mask = LoadPictureFromFile(maskFile);
  } catch (const ELumiError& e) {
    sc.Fail(s, "Mask", e.what());
  }
  const TBitmap32& img = project.Image();
  if (mask.Bitmap.Width() != img.Width() || mask.Bitmap.Height() != img.Height())
    sc.Fail(s, "Mask",
            "is " + std::to_string(mask.Bitmap.Width()) + "x" + std::to_string(mask.Bitmap.Height()) +
                " but the picture is " + std::to_string(img.Width()) + "x" + std::to_string(img.Height()));
  if (const int64_t stray = StrayMaskPixels(mask.Bitmap))
    warn.Add("[Project] Mask: " + std::to_string(stray) +
             " pixels are neither one of the six mask colours nor plain land (black or white); they count as "
             "dry land. An anti-aliased (soft-edged) brush makes such pixels: paint the mask with a hard edge");
  TBitmap32& m = project.Mask();
  m.SetSize(img.Width(), img.Height());
  for (int32_t y = 0; y < img.Height(); ++y) {
    const TColor32* src = mask.Bitmap.ScanLine(y);
    TColor32* dst = m.ScanLine(y);
    for (int32_t x = 0; x < img.Width(); ++x) dst[x] = MaskIndexToColor(MaskColorToIndex(src[x] & 0x00FFFFFFu));
  }
}

// Every key the scene gives in section s, checked against its range.
void CheckRanges(const TScene& sc, const std::string& s, std::span<const TParamRange> ranges, TWarnings& warn) {
  for (const auto& key : sc.Ini().ReadSection(s))
    if (const TParamRange* r = FindRange(ranges, key)) warn.Add(RangeWarning(s, *r, sc.Int(s, key, 0)));
}

void ReadWaves(const TScene& sc, TProject& project, TWarnings& warn) {
  for (int i = 0; i < kWaveSetCount; ++i) {
    std::string s = "Wave" + std::to_string(i);
    TWaveParam& w = project.WaveParam(i);
    w.SetReaderPresets();
    if (!sc.Ini().SectionExists(s)) continue;
    sc.OnlyKeys(s, {"Amp", "Freq", "Speed", "Direction", "Horizontal", "Vertical", "Perspective", "Remainder",
                    "Distortion", "Enabled", "Mirror"});
    w.SetAmp(sc.Int(s, "Amp", w.Amp()));
    w.SetFreq(sc.Int(s, "Freq", w.Freq()));
    w.SetSpeed(sc.Int(s, "Speed", w.Speed()));
    w.SetDirection(sc.Int(s, "Direction", w.Direction()));
    w.SetHorizontal(sc.Int(s, "Horizontal", w.Horizontal()) != 0);
    w.SetVertical(sc.Int(s, "Vertical", w.Vertical()) != 0);
    w.SetPerspective(sc.Int(s, "Perspective", w.Perspective()) != 0);
    w.SetRemainder(sc.Int(s, "Remainder", w.Remainder()));
    w.SetDistortion(sc.Int(s, "Distortion", w.Distortion()));
    w.SetEnabled(sc.Int(s, "Enabled", w.Enabled()) != 0);
    w.SetMirror(sc.Int(s, "Mirror", w.Mirror()) != 0);
    CheckRanges(sc, s, WaveRanges(), warn);
  }
}

void ReadWeather(const TScene& sc, TProject& project, TWarnings& warn) {
  const std::string s = "Weather";
  if (!sc.Ini().SectionExists(s)) return;
  sc.OnlyKeys(s, {"WeatherType", "Param1", "Param2", "Param3", "Param4", "Param5"});
  TWeatherParam& w = project.Weather();
  w.SetWeatherType(sc.Int(s, "WeatherType", 0));
  w.SetParam1(sc.Int(s, "Param1", 0));
  w.SetParam2(sc.Int(s, "Param2", 0));
  w.SetParam3(sc.Int(s, "Param3", 0));
  w.SetParam4(sc.Int(s, "Param4", 0));
  w.SetParam5(sc.Int(s, "Param5", 0));
  CheckRanges(sc, s, WeatherRanges(w.WeatherType()), warn);
  for (const std::string& text : UnseenWeather(w.WeatherType(), {w.Param1(), w.Param2(), w.Param3(), w.Param4()}))
    warn.Add("[" + s + "] " + text);
}

void ReadSounds(const TScene& sc, TProject& project) {
  for (int i = 0; i < kSoundSlots; ++i) {
    std::string s = "Sound" + std::to_string(i);
    if (!sc.Ini().SectionExists(s)) continue;
    sc.OnlyKeys(s, {"SoundFile", "SoundOption", "MinDelay", "MaxDelay"});
    TSoundRec& r = project.SoundEffect[static_cast<size_t>(i)];
    r.SoundFile = sc.ExistingFile(s, "SoundFile");
    if (r.SoundFile.size() > 255) sc.Fail(s, "SoundFile", "the path is longer than 255 bytes");
    r.SoundOption = sc.Int(s, "SoundOption", 0);
    if (r.SoundOption < 0 || r.SoundOption > 2) sc.Fail(s, "SoundOption", "must be 0, 1 or 2");
    r.MinDelay = sc.Int(s, "MinDelay", 0);
    r.MaxDelay = sc.Int(s, "MaxDelay", 0);
  }
}

// The object description text: the scene's object sections in their order, numbered
// from 0 without gaps, keys checked, paths made absolute, plain caption lines encoded.
std::string ObjectText(const TScene& sc, const std::vector<std::pair<int, std::string>>& sections,
                       TWarnings& warn) {
  std::string text;
  int index = 0;
  for (const auto& [n, s] : sections) {
    (void)n;
    std::string type = sc.Str(s, "ObjType");
    const TObjectKeys kind = ObjectKindKeys(type);
    if (kind.empty()) sc.Fail(s, "ObjType", "must be IMG, GIF or TXT");
    bool caption = type == "TXT";
    sc.OnlyKeys(s, ObjectKeyNames(kind), caption ? IsLineKey : nullptr);

    TMemIniFile out;
    std::string o = "Obj" + std::to_string(index++);
    std::map<int, std::pair<std::string, std::string>> lines;  // number -> key, text
    for (const auto& key : sc.Ini().ReadSection(s)) {
      std::string value = sc.Str(s, key);
      if (caption && IsLineKey(key)) {
        lines[NumberedSection(key, "Line", 999)] = {key, value};
        continue;
      }
      const TObjectKey* k = FindObjectKey(kind, key);
      if (!k) k = FindObjectKey(CommonObjectKeys(), key);
      if (!k->HoldsText()) sc.Int(s, key, 0);  // fails on a value that is not an integer
      if (k->Field.Form == kfFileName) value = sc.ExistingFile(s, key);
      else if (k->Field.Form == kfName) value = warn.Ansi(s, key, value);
      out.WriteString(o, k->Name, value);  // stored as the object description spells it
    }
    if (caption && !lines.empty()) {
      if (sc.Has(s, "Text")) sc.Fail(s, "Text", "give either Text or Line0, Line1, ..., not both");
      std::string plain;
      for (const auto& [number, line] : lines) plain += warn.Ansi(s, line.first, line.second) + "\r\n";
      out.WriteString(o, "Text", EncodeText(plain));
    }
    for (const TObjectKey& k : kind)
      if (k.Field.Form == kfFileName && !sc.Has(s, k.Name)) sc.Fail(s, k.Name, "is missing");
    text += "\r\n" + out.Text("\r\n");
  }
  return text;
}

}  // namespace

// What stands where a scene file should be, for the message: a pipe or a device in its
// place is named as what it is.
static std::string NotAFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a scene file";
  if (S_ISFIFO(st.st_mode)) return "is a named pipe, not a scene file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a scene file";
  if (S_ISSOCK(st.st_mode)) return "is a socket, not a scene file";
  return "not a regular file";
}

void ReadScene(const std::string& scene, TProject& project, TSceneRead& read, const TSceneWarning& warning,
               bool allowOutside) {
  read.Files.assign(1, scene);
  if (!FileExists(scene)) throw ELumiError(scene + ": " + NotAFile(scene));
  TScene sc(scene, read.Files, allowOutside);
  std::vector<std::pair<int, std::string>> objects;
  for (const auto& s : sc.Ini().ReadSections()) {
    int n;
    if (SameText(s, "Project") || SameText(s, "Weather")) continue;
    if (NumberedSection(s, "Wave", kWaveSetCount - 1) >= 0 || NumberedSection(s, "Sound", kSoundSlots - 1) >= 0)
      continue;
    if ((n = NumberedSection(s, "Obj", 100)) >= 0) {
      objects.emplace_back(n, s);
      continue;
    }
    sc.Fail(s, "", "unknown section");
  }
  std::sort(objects.begin(), objects.end());

  // Everything that needs no picture is checked first, so mistakes show up cheaply.
  TWarnings warn(warning);
  std::string objectText = ObjectText(sc, objects, warn);
  ReadWaves(sc, project, warn);
  ReadWeather(sc, project, warn);
  ReadSounds(sc, project);
  ReadProject(sc, project, warn);
  try {
    project.Objects().CreateObjectsFromData(objectText);
  } catch (const ELumiError& e) {
    throw ELumiError(scene + ": objects: " + e.what());
  }
}

}  // namespace lumi::tool
