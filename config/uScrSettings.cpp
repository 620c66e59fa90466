#include "config/uScrSettings.h"

#include <unistd.h>

#include <cstdlib>

#include "config/uFolders.h"
#include "core/uAtomicFile.h"
#include "core/uFileLock.h"
#include "core/uFileWrite.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"

namespace lumi {

std::string SettingsFileName(const std::string& programPath) {
  const std::string name = ExtractFileName(programPath);
  const size_t dot = name.rfind('.');
  std::string base;
  if (dot != std::string::npos) base.assign(name, 0, dot);
  base.append(".ini");
  return base;
}

std::string SettingsFilePathFor(const std::string& programPath, bool folderWritable,
                                const std::string& xdgConfigHome, const std::string& home) {
  const std::string file = SettingsFileName(programPath);
  if (folderWritable) return ExtractFilePath(programPath) + file;
  std::string base = xdgConfigHome;
  if (base.empty() || base[0] != '/') {
    // No home: the program's own folder, even read-only (a write then fails and says so).
    // The shared temporary folder is no place for settings: another user could have made
    // the folders there, or a link that takes the write elsewhere.
    if (home.empty() || home[0] != '/') return ExtractFilePath(programPath) + file;
    base = JoinPath(home, ".config");
  }
  return JoinPath(JoinPath(base, "lumivale"), file);
}

std::string SettingsFilePath(const std::string& programPath) {
  const std::string dir = ExtractFilePath(programPath);
  const bool writable = ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  return SettingsFilePathFor(programPath, writable, xdg ? xdg : "", UserHomeDir());
}

void ApplyScrOverrides(TScrSettings& s, const TScrOverrides& o) {
  if (o.Speed) s.Speed = *o.Speed;
  if (o.Stretch) s.Stretch = *o.Stretch;
  if (o.Proportional) s.Proportional = *o.Proportional;
  if (o.Sound) s.Sound = *o.Sound;
  if (o.Music) s.Music = *o.Music;
  if (o.ShowClock) s.ShowClock = *o.ShowClock;
  if (o.ClockPos) s.ClockPos = *o.ClockPos;
}

TScrSettings ReadScrSettings(const std::string& iniPath, bool musicDefault, const TScrOverrides& overrides) {
  TScrSettings s;
  s.Music = musicDefault;
  TMemIniFile ini;
  try {
    // A settings file is a few hundred bytes: a bigger one, a pipe or a device is refused.
    ini = TMemIniFile(iniPath, kMaxSettingsFileSize);
  } catch (...) {
    ApplyScrOverrides(s, overrides);  // unreadable: the defaults, then the command line
    return s;
  }
  const std::string sec = "Config";
  s.Speed = ini.ReadInteger(sec, "Speed", 100);
  s.Stretch = ini.ReadBool(sec, "Stretch", true);
  s.Proportional = ini.ReadBool(sec, "Proportional", false);
  s.Sound = ini.ReadBool(sec, "Sound", true);
  s.Music = ini.ReadBool(sec, "Music", musicDefault);
  s.ShowClock = ini.ReadBool(sec, "ShowClock", false);
  // The corner is stored in a byte: only the low 8 bits count.
  const int32_t corner = ini.ReadInteger(sec, "ClockPos", 1) & 0xFF;
  s.ClockPos = corner <= 3 ? corner : 1;
  ApplyScrOverrides(s, overrides);
  return s;
}

void WriteScrSettings(const std::string& iniPath, const TScrSettings& s, bool writeMusic) {
  // Read, changed and written back under the file's lock: two dialogs saving at once
  // keep each other's other keys.
  ForceDirectories(ExtractFilePath(iniPath));
  const TFileLock lock(iniPath);
  TMemIniFile ini(iniPath);
  const std::string sec = "Config";
  ini.WriteInteger(sec, "Speed", s.Speed);
  ini.WriteBool(sec, "Stretch", s.Stretch);
  ini.WriteBool(sec, "Proportional", s.Proportional);
  ini.WriteBool(sec, "Sound", s.Sound);
  if (writeMusic) ini.WriteBool(sec, "Music", s.Music);
  ini.WriteInteger(sec, "ClockPos", s.ClockPos);
  ini.WriteBool(sec, "ShowClock", s.ShowClock);
  RemoveStaleTemporaries(iniPath);
  ini.UpdateFile();
}

}  // namespace lumi
