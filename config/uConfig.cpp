/*
 * Keeps the program's settings in two ini files, with two ways of working. TConfig holds one
 * TMemIniFile for its whole life: its getters and setters work on that copy, and Save writes it
 * out through SaveWhole. ReadCatalog is the exception, as it also goes back to the file on disk
 * for the entries' names and order. TVXConfig holds just a path: a read loads the file afresh, and
 * a write loads, changes and saves it under a file lock, so it has no separate Save step.
 */
#include "config/uConfig.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/uFolders.h"
#include "core/uAtomicFile.h"
#include "core/uFileLock.h"
#include "core/uErrors.h"
#include "core/uFileRead.h"
#include "core/uFileWrite.h"
#include "core/uPaths.h"

namespace lumi {
namespace {

constexpr const char* kConfig = "CONFIG";
// ReadCatalog looks for the heading "[CATALOG]" spelled out in full, so a change to this name has
// to be made there too.
constexpr const char* kCatalog = "CATALOG";
constexpr const char* kMusicList = "MUSICLIST";
// Sets the length of the default list that AllTransitionEffects builds; a file without a
// TransitionEffects key follows any change to it at once.
constexpr int kTransitionEffectCount = 169;

// The file's lines as a text list reads them: "\r\n", "\n" and "\r" end a line.
std::vector<std::string> ReadLines(const std::string& fileName) {
  // In "a\r\nb" the '\r' at index 1 ends "a", the '\n' after it is skipped, and the next line
  // starts at index 3. Without that skip each Windows line end would add an empty line. When there
  // is no text to read the result is empty.
  std::vector<std::string> lines;
  const std::optional<std::string> read = ReadFileIfExists(fileName, TMemIniFile::kMaxFileSize);
  if (!read) return lines;
  const std::string& text = *read;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end still counts, but a final line end adds no empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Gives "1,2,3" and so on up to "169", with no comma at either end.
std::string AllTransitionEffects() {
  std::string s;
  for (int i = 1; i <= kTransitionEffectCount; ++i) {
    if (i > 1) s += ',';
    s += std::to_string(i);
  }
  return s;
}

// The folder has to exist before the file can be written into it, and leftover temporaries go
// before UpdateFile starts a new save. TConfig and TVXConfig both save through here, so the order
// holds for both files.
void SaveWhole(const TMemIniFile& ini) {
  ForceDirectories(ExtractFilePath(ini.FileName()));
  RemoveStaleTemporaries(ini.FileName());
  ini.UpdateFile();
}

}  // namespace

// ---- TConfig ----

TConfig::TConfig() : TConfig(CatalogFileName()) {}

TConfig::TConfig(const std::string& fileName) : FIniFile(fileName) {}

// The name is appended as it is, so GetCommonDir has to end with a slash.
std::string TConfig::CatalogFileName() {
  // Version codes 8 and 9 kept the catalogue in the common folder, every other one in the
  // system folder; Linux has no system folder of the user's, so it joins the common one.
  return GetCommonDir() + "Driftmere.ini";
}

void TConfig::Save() { SaveWhole(FIniFile); }

// An empty answer means the name can be kept. The catalogue stores one entry a line, so a name
// with a line break in it would come back from ReadLines as two lines.
std::string TConfig::CatalogNameFault(const std::string& fileName) {
  for (const char c : fileName) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would pass as control
    // characters: 0xC3 is -61, which is below 0x20. As unsigned it is 195 and is accepted.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      // "0x0A" takes four characters and the closing zero, so eight bytes are enough for any byte
      // value.
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", u);
      return "the file name holds a control character (" + std::string(code) +
             "), which the catalogue cannot keep";
    }
  }
  return std::string();
}

// An empty name is ignored, while one with a control character throws before anything is written,
// so the catalogue stays as it was.
void TConfig::AddToCatalog(const std::string& fileName) {
  if (fileName.empty()) return;
  if (std::string fault = CatalogNameFault(fileName); !fault.empty()) throw ELumiError(fault);
  FIniFile.WriteString(kCatalog, fileName, "");
}

void TConfig::RemoveFromCatalog(const std::string& fileName) { FIniFile.DeleteKey(kCatalog, fileName); }

void TConfig::ClearCatalog() { FIniFile.EraseSection(kCatalog); }

void TConfig::UpdateActive(const std::string& fileName, const std::string& value) {
  FIniFile.WriteString(kCatalog, fileName, value);
}

// Appends to list without clearing it. Names and their order come from the file on disk, values
// from FIniFile, so a name added in memory is listed only after Save.
void TConfig::ReadCatalog(std::vector<std::string>& list) const {
  const std::vector<std::string> lines = ReadLines(FIniFile.FileName());
  size_t i = 0;
  while (i < lines.size() && !SameText(lines[i], "[CATALOG]")) ++i;
  // Entries the caller already had in list lie before this index and must not get a value added
  // below.
  const size_t first = list.size();
  // Starts on the line after the heading. If the heading was not found, i is already past the end
  // and nothing is added.
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    // The next section's heading ends the catalogue; without this the keys of later sections would
    // be listed as files.
    if (line.front() == '[' && line.back() == ']') break;
    // Splits at the last '=', since a file name may hold one itself: "/a=b.x=1" gives the name
    // "/a=b.x", where the first '=' would give "/a". Lines with no '=' or with nothing before it
    // are skipped.
    const size_t eq = line.rfind('=');
    if (eq == std::string::npos || eq == 0) continue;
    list.push_back(line.substr(0, eq));
  }
  // Turns each new name into "name=value"; a name that FIniFile has no key for gets "1".
  for (size_t k = first; k < list.size(); ++k)
    list[k] = list[k] + "=" + FIniFile.ReadString(kCatalog, list[k], "1");
}

// Replaces what list held, unlike ReadCatalog, which appends.
void TConfig::GetMusicList(std::vector<std::string>& list) const { list = FIniFile.ReadSection(kMusicList); }

// The names are stored as keys with empty values, so a name given twice is kept once. The section
// is erased first, or names missing from the new list would stay in it.
void TConfig::SetMusicList(const std::vector<std::string>& list) {
  FIniFile.EraseSection(kMusicList);
  for (const std::string& name : list)
    if (!name.empty()) FIniFile.WriteString(kMusicList, name, "");
}

// In this getter and those below, the last argument is what a file without the key gives, so a new
// user's settings are defined here and nowhere in a file.
bool TConfig::GetStretch() const { return FIniFile.ReadBool(kConfig, "STRETCH", true); }
void TConfig::SetStretch(bool v) { FIniFile.WriteBool(kConfig, "STRETCH", v); }
bool TConfig::GetRandom() const { return FIniFile.ReadBool(kConfig, "RANDOM", true); }
void TConfig::SetRandom(bool v) { FIniFile.WriteBool(kConfig, "RANDOM", v); }

// The catalogue is looked at first: when it is empty the answer is an empty string, even if RUN
// still holds a name. Each call reads the file again through ReadCatalog.
std::string TConfig::GetFileNameSelected() const {
  std::vector<std::string> catalog;
  ReadCatalog(catalog);
  if (catalog.empty()) return std::string();
  return FIniFile.ReadString(kConfig, "RUN", catalog.front());
}
void TConfig::SetFileNameSelected(const std::string& v) { FIniFile.WriteString(kConfig, "RUN", v); }

// No range is applied to the number here or in the other integer getters, so code that needs
// bounds has to set them itself.
int32_t TConfig::GetDuration() const { return FIniFile.ReadInteger(kConfig, "DURATION", 60); }
void TConfig::SetDuration(int32_t v) { FIniFile.WriteInteger(kConfig, "DURATION", v); }
int32_t TConfig::GetSpeed() const { return FIniFile.ReadInteger(kConfig, "SPEED", 100); }
void TConfig::SetSpeed(int32_t v) { FIniFile.WriteInteger(kConfig, "SPEED", v); }
bool TConfig::GetProportional() const { return FIniFile.ReadBool(kConfig, "PROPORTIONAL", false); }
void TConfig::SetProportional(bool v) { FIniFile.WriteBool(kConfig, "PROPORTIONAL", v); }
bool TConfig::GetTransitionEffect() const { return FIniFile.ReadBool(kConfig, "TRANSITION EFFECT", true); }
void TConfig::SetTransitionEffect(bool v) { FIniFile.WriteBool(kConfig, "TRANSITION EFFECT", v); }
// The studio has always written this key with a lower-case "t"; names match regardless.
int32_t TConfig::GetTransitionTime() const { return FIniFile.ReadInteger(kConfig, "TransitionTime", 2000); }
void TConfig::SetTransitionTime(int32_t v) { FIniFile.WriteInteger(kConfig, "Transitiontime", v); }

// "nil" stands for a missing key and is turned into the full list; a file that holds the word
// itself gives the same.
std::string TConfig::GetTransitionEffects() const {
  const std::string v = FIniFile.ReadString(kConfig, "TransitionEffects", "nil");
  return v == "nil" ? AllTransitionEffects() : v;
}
void TConfig::SetTransitionEffects(const std::string& v) { FIniFile.WriteString(kConfig, "TransitionEffects", v); }

bool TConfig::GetSound() const { return FIniFile.ReadBool(kConfig, "SOUND", true); }
void TConfig::SetSound(bool v) { FIniFile.WriteBool(kConfig, "SOUND", v); }
int32_t TConfig::GetSoundVolume() const { return FIniFile.ReadInteger(kConfig, "SoundVolume", 80); }
void TConfig::SetSoundVolume(int32_t v) { FIniFile.WriteInteger(kConfig, "SoundVolume", v); }
bool TConfig::GetZoom() const { return FIniFile.ReadBool(kConfig, "ZOOM", false); }
void TConfig::SetZoom(bool v) { FIniFile.WriteBool(kConfig, "ZOOM", v); }
bool TConfig::GetLivingZoom() const { return FIniFile.ReadBool(kConfig, "LIVINGZOOM", false); }
void TConfig::SetLivingZoom(bool v) { FIniFile.WriteBool(kConfig, "LIVINGZOOM", v); }
int32_t TConfig::GetZoomDuration() const { return FIniFile.ReadInteger(kConfig, "ZOOMDURATION", 2); }
void TConfig::SetZoomDuration(int32_t v) { FIniFile.WriteInteger(kConfig, "ZOOMDURATION", v); }
bool TConfig::GetAutoWallpaper() const { return FIniFile.ReadBool(kConfig, "AUTOWALLPAPER", false); }
void TConfig::SetAutoWallpaper(bool v) { FIniFile.WriteBool(kConfig, "AUTOWALLPAPER", v); }
bool TConfig::GetMusic() const { return FIniFile.ReadBool(kConfig, "MUSIC", true); }
void TConfig::SetMusic(bool v) { FIniFile.WriteBool(kConfig, "MUSIC", v); }
bool TConfig::GetMusicRandom() const { return FIniFile.ReadBool(kConfig, "MUSICRANDOM", true); }
void TConfig::SetMusicRandom(bool v) { FIniFile.WriteBool(kConfig, "MUSICRANDOM", v); }
bool TConfig::GetSequential() const { return FIniFile.ReadBool(kConfig, "SEQUENTIAL", false); }
void TConfig::SetSequential(bool v) { FIniFile.WriteBool(kConfig, "SEQUENTIAL", v); }
bool TConfig::GetDirectX() const { return FIniFile.ReadBool(kConfig, "DIRECTX", false); }
void TConfig::SetDirectX(bool v) { FIniFile.WriteBool(kConfig, "DIRECTX", v); }
int32_t TConfig::GetImageQuality() const { return FIniFile.ReadInteger(kConfig, "IMAGEQUALITY", 1); }
void TConfig::SetImageQuality(int32_t v) { FIniFile.WriteInteger(kConfig, "IMAGEQUALITY", v); }
int32_t TConfig::GetMusicVolume() const { return FIniFile.ReadInteger(kConfig, "MusicVolume", 80); }
void TConfig::SetMusicVolume(int32_t v) { FIniFile.WriteInteger(kConfig, "MusicVolume", v); }
// Written under "Config": the same section as "CONFIG", names matching regardless of case.
bool TConfig::GetShowClock() const { return FIniFile.ReadBool("Config", "ShowClock", true); }
void TConfig::SetShowClock(bool v) { FIniFile.WriteBool("Config", "ShowClock", v); }
int32_t TConfig::GetClockPos() const { return FIniFile.ReadInteger("Config", "ClockPos", 1); }
void TConfig::SetClockPos(int32_t v) { FIniFile.WriteInteger("Config", "ClockPos", v); }
// Comes from GetCommonDir, not from a key in the ini file.
std::string TConfig::GetCommonFolder() const { return GetCommonDir(); }

// ---- TVXConfig ----

TVXConfig::TVXConfig() : TVXConfig(VXFileName()) {}

// Just keeps the path; the file is first opened by a read or a write.
TVXConfig::TVXConfig(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TVXConfig::VXFileName() { return GetUserDataDir() + "VXStudio.ini"; }

// Loading the file on each call shows what another instance or process has saved since, at the
// price of one file read per setting.
std::string TVXConfig::ReadString(const char* section, const char* key, const std::string& def) const {
  return TMemIniFile(FFileName).ReadString(section, key, def);
}
int32_t TVXConfig::ReadInteger(const char* section, const char* key, int32_t def) const {
  return TMemIniFile(FFileName).ReadInteger(section, key, def);
}
bool TVXConfig::ReadBool(const char* section, const char* key, bool def) const {
  return TMemIniFile(FFileName).ReadBool(section, key, def);
}
// The lock is taken before the file is loaded and held until the return. If the load came first,
// two writers could start from the same contents, one changing Width and the other FPS, and the
// later save would undo the earlier one. The folder is made before the lock, whose path lies in
// it.
void TVXConfig::WriteString(const char* section, const char* key, const std::string& value) {
  ForceDirectories(ExtractFilePath(FFileName));
  const TFileLock lock(FFileName);
  TMemIniFile ini(FFileName);
  ini.WriteString(section, key, value);
  SaveWhole(ini);
}
void TVXConfig::WriteInteger(const char* section, const char* key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}
// Goes through WriteString, as WriteInteger does, so that every kind of value is written under the
// same lock.
void TVXConfig::WriteBool(const char* section, const char* key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string TVXConfig::GetCodec() const { return ReadString("AVI", "Codec", "DIB"); }
// Each setter here is a complete load and save, so changing several settings saves the file as
// many times, and another process can read it between two of them.
void TVXConfig::SetCodec(const std::string& v) { WriteString("AVI", "Codec", v); }
int32_t TVXConfig::GetAVIWidth() const { return ReadInteger("AVI", "Width", 320); }
void TVXConfig::SetAVIWidth(int32_t v) { WriteInteger("AVI", "Width", v); }
int32_t TVXConfig::GetAVIHeight() const { return ReadInteger("AVI", "Height", 240); }
void TVXConfig::SetAVIHeight(int32_t v) { WriteInteger("AVI", "Height", v); }
bool TVXConfig::GetAVIAutoView() const { return ReadBool("AVI", "AutoView", true); }
void TVXConfig::SetAVIAutoView(bool v) { WriteBool("AVI", "AutoView", v); }
int32_t TVXConfig::GetAVISizeIdx() const { return ReadInteger("AVI", "SizeIdx", 0); }
void TVXConfig::SetAVISizeIdx(int32_t v) { WriteInteger("AVI", "SizeIdx", v); }
int32_t TVXConfig::GetAVISpeed() const { return ReadInteger("AVI", "WaterSpeed", 6); }
void TVXConfig::SetAVISpeed(int32_t v) { WriteInteger("AVI", "WaterSpeed", v); }
int32_t TVXConfig::GetAVIFps() const { return ReadInteger("AVI", "FPS", 30); }
void TVXConfig::SetAVIFps(int32_t v) { WriteInteger("AVI", "FPS", v); }
bool TVXConfig::GetAVIWeather() const { return ReadBool("AVI", "Weather", true); }
void TVXConfig::SetAVIWeather(bool v) { WriteBool("AVI", "Weather", v); }
int32_t TVXConfig::GetAVILength() const { return ReadInteger("AVI", "Length", 10); }
void TVXConfig::SetAVILength(int32_t v) { WriteInteger("AVI", "Length", v); }
bool TVXConfig::GetAVIProportional() const { return ReadBool("AVI", "Proportional", true); }
void TVXConfig::SetAVIProportional(bool v) { WriteBool("AVI", "Proportional", v); }
std::string TVXConfig::GetSkin() const { return ReadString("General", "Skin", "Athen"); }
void TVXConfig::SetSkin(const std::string& v) { WriteString("General", "Skin", v); }
int32_t TVXConfig::GetLang() const { return ReadInteger("General", "LANG", 0); }
void TVXConfig::SetLang(int32_t v) { WriteInteger("General", "LANG", v); }

}  // namespace lumi
