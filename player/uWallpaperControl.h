#pragma once
// The commands a later start sends to the wallpaper that plays (over the control socket,
// platform/uControlSocket.h), one line each:
//   stop | pause | resume         end the run, hold the scene still, play it on
//   play <fields>                 play another scene instead: the bundle's path and the
//                                 playback options of the start that sent it
// A play command's fields are tab-separated "key=value" words; a value holds no tab and no
// newline (a path with either cannot be sent, and the start says so).
//
// Contract: plain functions of their arguments, any thread.
#include <optional>
#include <string>

#include "config/uScrSettings.h"

namespace lumi {

struct TWallpaperPlay {
  std::string BundleSource;  // absolute
  std::string SettingsPath;  // the sending program's settings file, absolute
  TScrOverrides Overrides;
};

// The line for p; nullopt when the path cannot be sent on one line.
std::optional<std::string> EncodePlayCommand(const TWallpaperPlay& p);
// The play command in line ("play ..."); nullopt when line is none or a field is bad.
std::optional<TWallpaperPlay> DecodePlayCommand(const std::string& line);

}  // namespace lumi
