// lumivale-studio new: makes a project file from a scene description in INI form, so that
// projects can be written on a machine without the studio.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uTextCodec.h"
#include "objects/uObjectKeys.h"
#include "project/uMaskCodec.h"
#include "project/uPictureLoader.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"

namespace lumi::tool {
namespace {

const char* const kUsage =
    "usage: lumivale-studio new SCENE.ini --out PROJECT.zqp\n\n"
    "Makes a project file from a scene description. The scene is an INI text in UTF-8;\n"
    "relative paths in it are taken from the scene file's folder.\n\n"
    "  [Project]   Title, Description (stored as Windows-1252), Picture (required: any\n"
    "              picture format), Mask (optional: a picture of the same size whose\n"
    "              pixels are the mask colours blue 0000FF, magenta FF00FF, red FF0000,\n"
    "              yellow FFFF00, green 00FF00, cyan 00FFFF for water areas 1..6; any\n"
    "              other colour is dry land; alpha is ignored)\n"
    "  [Wave0]..[Wave7]  Amp, Freq, Speed, Direction, Horizontal, Vertical, Perspective,\n"
    "              Remainder, Distortion, Enabled, Mirror (integers, 1/0 for switches;\n"
    "              missing keys take the usual presets)\n"
    "  [Weather]   WeatherType, Param1..Param5\n"
    "  [Sound0]..[Sound7]  SoundFile, SoundOption, MinDelay, MaxDelay\n"
    "  [Obj0]..[Obj100]  an object in the keys of the object description (ObjType IMG,\n"
    "              GIF or TXT, Filename, Motion, ...); a caption's lines may be given as\n"
    "              plain text in Line0, Line1, ... instead of the encoded Text key\n\n"
    "A mistake in the scene (missing picture, unknown key, mask of another size) is named\n"
    "with its section, key and reason. Exit codes: 0 written, 1 refused scene, 2 usage.\n";

// Wraps the scene's INI text together with its file name and folder, so that the readers below get
// checked values and every mistake they find is reported with its place.
class TScene {
public:
  TScene(std::string fileName) : FFileName(std::move(fileName)), FIni(FFileName) {
    FDir = ExtractFilePath(FFileName);
  }

  // Throws a message such as "lake.ini: [Wave2] Amp: 'x' is not an integer"; an empty key names
  // the section alone. Because it never returns, callers go on without a return of their own, as
  // Int does with v.
  [[noreturn]] void Fail(const std::string& section, const std::string& key, const std::string& why) const {
    std::string where = "[" + section + "]";
    if (!key.empty()) where += " " + key;
    throw ELumiError(FFileName + ": " + where + ": " + why);
  }

  const TMemIniFile& Ini() const { return FIni; }
  bool Has(const std::string& s, const std::string& k) const { return FIni.ValueExists(s, k); }
  std::string Str(const std::string& s, const std::string& k) const { return FIni.ReadString(s, k, ""); }

  // The default stands in for a missing key only. A key that is present but does not parse is
  // refused, so a typing error cannot turn into a preset unnoticed.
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
    // The test for an empty value above makes p[0] valid. For scenes/lake.ini the value a.bmp
    // becomes scenes/a.bmp, while /pics/a.bmp stays as it is.
    return p[0] == '/' ? p : FDir + p;
  }

  std::string ExistingFile(const std::string& s, const std::string& k) const {
    std::string p = Path(s, k);
    if (!FileExists(p)) Fail(s, k, "file '" + p + "' does not exist");
    return p;
  }

  // Refuses the first key that is neither in the list, compared without regard to case, nor
  // accepted by extra. The extra test is for keys too many to list, such as Line0 to Line999.
  void OnlyKeys(const std::string& s, const std::set<std::string>& allowed,
                bool (*extra)(const std::string&) = nullptr) const {
    for (const auto& key : FIni.ReadSection(s)) {
      bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) { return SameText(a, key); });
      if (!ok && !(extra && extra(key))) Fail(s, key, "unknown key");
    }
  }

private:
  // Members are initialised in the order of declaration, so FFileName must stay above FIni: the
  // constructor moves its parameter into the one and opens the other from it.
  std::string FFileName, FDir;
  TMemIniFile FIni;
};

// Section name "<prefix><n>" with n in 0..max, or -1.
int NumberedSection(const std::string& name, const std::string& prefix, int max) {
  // The name must be longer than the prefix, so a bare "Wave" gives -1.
  if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) return -1;
  std::string digits = name.substr(prefix.size());
  // At most three digits, and digits only, so std::stoi below can neither throw nor overflow. A
  // max above 999 would need this limit raised.
  if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  // Refuses leading zeros, so each number has one spelling: "Line0" passes, but "Line07" cannot
  // compete with "Line7" for the same place.
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int n = std::stoi(digits);
  return n <= max ? n : -1;
}

// Has the signature OnlyKeys expects for its extra test, and uses the same limit of 999 as the
// lookup in ObjectText.
bool IsLineKey(const std::string& key) { return NumberedSection(key, "Line", 999) >= 0; }

// The keys an object section of kind `kind` may hold.
std::set<std::string> ObjectKeyNames(TObjectKeys kind) {
  std::set<std::string> names;
  for (TObjectKeys keys : {CommonObjectKeys(), kind})
    for (const TObjectKey& k : keys) names.insert(k.Name);
  return names;
}

// Loads the picture first, since the mask is measured against it. Errors of the picture loaders
// are caught and thrown again with the section and key in front.
void ReadProject(const TScene& sc, TProject& project) {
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
  project.Title = Utf8ToAnsi(sc.Str(s, "Title"));
  project.Description = Utf8ToAnsi(sc.Str(s, "Description"));
  // Without a Mask key the project's mask is left as it stands after the picture was inserted.
  if (!sc.Has(s, "Mask")) return;
  std::string maskFile = sc.ExistingFile(s, "Mask");
  TLoadedPicture mask;
  try {
    mask = LoadPictureFromFile(maskFile);
  } catch (const ELumiError& e) {
    sc.Fail(s, "Mask", e.what());
  }
  const TBitmap32& img = project.Image();
  // The copy below walks both bitmaps by the picture's size, so a smaller mask would be read past
  // its end.
  if (mask.Bitmap.Width() != img.Width() || mask.Bitmap.Height() != img.Height())
    sc.Fail(s, "Mask",
            "is " + std::to_string(mask.Bitmap.Width()) + "x" + std::to_string(mask.Bitmap.Height()) +
                " but the picture is " + std::to_string(img.Width()) + "x" + std::to_string(img.Height()));
  TBitmap32& m = project.Mask();
  m.SetSize(img.Width(), img.Height());
  for (int32_t y = 0; y < img.Height(); ++y) {
    const TColor32* src = mask.Bitmap.ScanLine(y);
    TColor32* dst = m.ScanLine(y);
    // Going from colour to area number and back leaves only proper mask colours, with any other
    // colour ending as dry land. The alpha is cut off first: 0x800000FF is looked up as 0x0000FF,
    // the blue of area 1.
    for (int32_t x = 0; x < img.Width(); ++x) dst[x] = MaskIndexToColor(MaskColorToIndex(src[x] & 0x00FFFFFFu));
  }
}

void ReadWaves(const TScene& sc, TProject& project) {
  for (int i = 0; i < kWaveSetCount; ++i) {
    std::string s = "Wave" + std::to_string(i);
    TWaveParam& w = project.WaveParam(i);
    // Comes before the test for the section, so a wave set the scene does not mention gets the
    // presets too.
    w.SetReaderPresets();
    if (!sc.Ini().SectionExists(s)) continue;
    sc.OnlyKeys(s, {"Amp", "Freq", "Speed", "Direction", "Horizontal", "Vertical", "Perspective", "Remainder",
                    "Distortion", "Enabled", "Mirror"});
    // The preset just set serves as the default, so a missing key writes the same value back.
    // Switches take the same way as 0 or 1, and any value other than 0 turns them on.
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
  }
}

void ReadWeather(const TScene& sc, TProject& project) {
  const std::string s = "Weather";
  if (!sc.Ini().SectionExists(s)) return;
  sc.OnlyKeys(s, {"WeatherType", "Param1", "Param2", "Param3", "Param4", "Param5"});
  TWeatherParam& w = project.Weather();
  // Unlike the waves, a key missing here becomes 0 and not a preset. Without the section the
  // function has returned already and the weather is left alone.
  w.SetWeatherType(sc.Int(s, "WeatherType", 0));
  w.SetParam1(sc.Int(s, "Param1", 0));
  w.SetParam2(sc.Int(s, "Param2", 0));
  w.SetParam3(sc.Int(s, "Param3", 0));
  w.SetParam4(sc.Int(s, "Param4", 0));
  w.SetParam5(sc.Int(s, "Param5", 0));
}

void ReadSounds(const TScene& sc, TProject& project) {
  for (int i = 0; i < kSoundSlots; ++i) {
    std::string s = "Sound" + std::to_string(i);
    if (!sc.Ini().SectionExists(s)) continue;
    sc.OnlyKeys(s, {"SoundFile", "SoundOption", "MinDelay", "MaxDelay"});
    TSoundRec& r = project.SoundEffect[static_cast<size_t>(i)];
    r.SoundFile = sc.ExistingFile(s, "SoundFile");
    // Measured after the scene's folder has been put in front, so a short name in a deep folder
    // can also be too long.
    if (r.SoundFile.size() > 255) sc.Fail(s, "SoundFile", "the path is longer than 255 bytes");
    r.SoundOption = sc.Int(s, "SoundOption", 0);
    if (r.SoundOption < 0 || r.SoundOption > 2) sc.Fail(s, "SoundOption", "must be 0, 1 or 2");
    r.MinDelay = sc.Int(s, "MinDelay", 0);
    r.MaxDelay = sc.Int(s, "MaxDelay", 0);
  }
}

// The object description text: the scene's object sections in their order, numbered
// from 0 without gaps, keys checked, paths made absolute, plain caption lines encoded.
std::string ObjectText(const TScene& sc, const std::vector<std::pair<int, std::string>>& sections) {
  std::string text;
  int index = 0;
  // The sections arrive sorted by number, and the number itself is then dropped: a scene with Obj3
  // and Obj10 yields Obj0 and Obj1.
  for (const auto& [n, s] : sections) {
    (void)n;
    std::string type = sc.Str(s, "ObjType");
    const TObjectKeys kind = ObjectKindKeys(type);
    // An empty key table stands for a type that is unknown or missing.
    if (kind.empty()) sc.Fail(s, "ObjType", "must be IMG, GIF or TXT");
    bool caption = type == "TXT";
    sc.OnlyKeys(s, ObjectKeyNames(kind), caption ? IsLineKey : nullptr);

    TMemIniFile out;
    std::string o = "Obj" + std::to_string(index++);
    std::map<int, std::string> lines;
    for (const auto& key : sc.Ini().ReadSection(s)) {
      std::string value = sc.Str(s, key);
      if (caption && IsLineKey(key)) {
        // The map orders the lines by number wherever they stand in the section, so Line10 follows
        // Line2. Gaps close up: Line0 and Line5 become two adjoining lines.
        lines[NumberedSection(key, "Line", 999)] = value;
        continue;
      }
      // OnlyKeys has let through only names from these two tables, and k is used below without a
      // null test. Both lookups must therefore match names as OnlyKeys does, without regard to
      // case.
      const TObjectKey* k = FindObjectKey(kind, key);
      if (!k) k = FindObjectKey(CommonObjectKeys(), key);
      // The number is thrown away; the text is written to the output as the scene gave it.
      if (!k->HoldsText()) sc.Int(s, key, 0);  // fails on a value that is not an integer
      if (k->Field.Form == kfFileName) value = sc.ExistingFile(s, key);
      else if (k->Field.Form == kfName) value = Utf8ToAnsi(value);
      out.WriteString(o, key, value);
    }
    if (caption && !lines.empty()) {
      // Both forms end in the one Text key, so the encoded lines would silently replace the Text
      // copied by the loop above.
      if (sc.Has(s, "Text")) sc.Fail(s, "Text", "give either Text or Line0, Line1, ..., not both");
      std::string plain;
      // Every line gets its line break, the last one too: "a" and "b" become "a\r\nb\r\n" before
      // encoding.
      for (const auto& [k, v] : lines) plain += Utf8ToAnsi(v) + "\r\n";
      out.WriteString(o, "Text", EncodeText(plain));
    }
    // Only keys of the object's own kind are required; a file name among the common keys may be
    // left out.
    for (const TObjectKey& k : kind)
      if (k.Field.Form == kfFileName && !sc.Has(s, k.Name)) sc.Fail(s, k.Name, "is missing");
    text += "\r\n" + out.Text("\r\n");
  }
  return text;
}

int Run(const TCommand& self, const TArgs& args) {
  std::string scene, out;
  TToolOptions options;
  options.Positional("SCENE", scene).RequiredText("--out", "PROJECT", out);
  if (std::string error = options.Read(args); !error.empty()) return UsageError(self, error);
  if (!FileExists(scene)) return Fail(scene + ": no such file");

  TScene sc(scene);
  std::vector<std::pair<int, std::string>> objects;
  // Every section must be recognised, so a misspelt name or a number past the limit is refused and
  // not skipped. With wave sets 0..7, "Wave8" ends at the unknown section error.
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
  // Pairs compare by number first, so Obj10 comes after Obj2, which sorting by name would turn
  // round.
  std::sort(objects.begin(), objects.end());

  // Everything that needs no picture is checked first, so mistakes show up cheaply.
  TProject project;
  std::string objectText = ObjectText(sc, objects);
  ReadWaves(sc, project);
  ReadWeather(sc, project);
  ReadSounds(sc, project);
  ReadProject(sc, project);
  try {
    // Uses the text built earlier, now that ReadProject has put the picture into the project.
    project.Objects().CreateObjectsFromData(objectText);
  } catch (const ELumiError& e) {
    // Names no section, because the objects were renumbered and a number in the error need not
    // match the scene's.
    throw ELumiError(scene + ": objects: " + e.what());
  }
  // Comes after all the checks, each of which throws on a mistake, so a refused scene never gets
  // as far as writing the project file.
  project.SaveToFile(out);
  std::printf("%s\n", out.c_str());
  return 0;
}

const TCommandRegistrar kRegistrar({"new", "make a project file from a scene description (INI)", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
