#pragma once
// The per-screensaver settings file, section "Config": read by the screensaver window at
// show, written by the settings dialog. Its place: beside the program, named after the
// program file without its last extension, when the program's folder is writable;
// otherwise $XDG_CONFIG_HOME/lumivale/ (default ~/.config/lumivale/) under the same name.
#include <cstdint>
#include <optional>
#include <string>

namespace lumi {

struct TScrSettings {
  int32_t Speed = 100;
  bool Stretch = true;
  bool Proportional = false;
  bool Sound = true;
  bool Music = false;       // defaults to the bundle header's "Music"
  bool ShowClock = false;
  int32_t ClockPos = 1;     // 0 top left, 1 top right, 2 bottom left, 3 bottom right
};

// Values given on the command line for one run (xscreensaver passes the choices of its
// settings program this way): each one set replaces what the file says; the file itself is
// never written.
struct TScrOverrides {
  std::optional<int32_t> Speed;
  std::optional<bool> Stretch;
  std::optional<bool> Proportional;
  std::optional<bool> Sound;
  std::optional<bool> Music;
  std::optional<bool> ShowClock;
  std::optional<int32_t> ClockPos;
  bool Empty() const {
    return !Speed && !Stretch && !Proportional && !Sound && !Music && !ShowClock && !ClockPos;
  }
};

// "<name without its last extension>.ini"; a name without a '.' gives ".ini".
std::string SettingsFileName(const std::string& programPath);
// The path given the facts it depends on (pure, for tests): xdgConfigHome and home may
// be empty. Without a writable program folder the file is in $XDG_CONFIG_HOME/lumivale
// (default ~/.config); with no home either, it stays beside the program, never in the
// shared temporary folder.
std::string SettingsFilePathFor(const std::string& programPath, bool folderWritable,
                                const std::string& xdgConfigHome, const std::string& home);
// The path for this process: checks the folder and reads the environment.
std::string SettingsFilePath(const std::string& programPath);

constexpr size_t kMaxSettingsFileSize = 1u << 20;

// Reads the file; a missing or unreadable file gives the defaults. ClockPos keeps its low
// 8 bits; a value outside 0..3 after that gives the default corner.
// overrides then replace what they name.
TScrSettings ReadScrSettings(const std::string& iniPath, bool musicDefault,
                             const TScrOverrides& overrides = {});
void ApplyScrOverrides(TScrSettings& settings, const TScrOverrides& overrides);

// Writes the section's keys in the dialog's order (Speed, Stretch, Proportional, Sound,
// Music, ClockPos, ShowClock), keeping whatever else the file holds, and makes the folder
// when it is missing. The file is replaced as a whole: a failure leaves it as it was and
// throws ELumiError naming the file and the reason.
// Without writeMusic the "Music" key stays as the file has it (a build that carries no
// music has nothing to switch).
void WriteScrSettings(const std::string& iniPath, const TScrSettings& settings, bool writeMusic = true);

}  // namespace lumi
