#pragma once
// The two files that start the living wallpaper with the graphical session: an XDG
// autostart entry ($XDG_CONFIG_HOME/autostart/lumivale-wallpaper.desktop) for sessions
// that read those, and a systemd user unit ($XDG_CONFIG_HOME/systemd/user/
// lumivale-wallpaper.service) bound to graphical-session.target. Both run `PROGRAM
// --wallpaper`; when both start it, the wallpaper's own lock makes the second start hand
// the same scene to the first and end.
//
// The program's path is quoted for each reader, so that no space, quote, '%', '$' or
// backslash in it changes what runs.
//
// Contract: plain functions of their arguments and the environment, any thread.
#include <string>

namespace lumi::tool {

// $XDG_CONFIG_HOME when it is absolute, else home/.config.
std::string ConfigHome(const std::string& home);
std::string AutostartEntryPath(const std::string& configHome);
std::string WallpaperUnitPath(const std::string& configHome);

// One argument for a desktop entry's Exec key, as the key's value is written in the file:
// quoted when it holds a reserved character, '%' doubled.
std::string DesktopExecArg(const std::string& arg);
// One argument for a systemd ExecStart=: quoted, with '%' and '$' doubled.
std::string SystemdExecArg(const std::string& arg);

// label: one line, shown by the session's startup settings.
std::string AutostartEntry(const std::string& label, const std::string& program);
std::string WallpaperUnit(const std::string& label, const std::string& program);

}  // namespace lumi::tool
