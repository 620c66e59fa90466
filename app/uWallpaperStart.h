#pragma once
// How a start of the wallpaper meets the one that may play already. The wallpaper's lock
// (platform/uInstanceLock.h) says whether one plays: the first start takes it, listens on
// the control socket beside it and plays; a later start sends its scene there ("play")
// and ends, and the scene that plays is replaced without a black frame. --wallpaper-stop,
// -pause and -resume send their word; stop then waits until the wallpaper has gone.
// Where the first start plays: with WAYLAND_DISPLAY set, ChooseWallpaperRoute
// (platform/uWaylandDesktop.h) decides: a compositor with layer shell gets the Wayland
// target (player/uWaylandWallpaperTarget.h), any other the X11 desktop when DISPLAY is
// set; with neither, NoLayerShellMessage goes to stderr and the exit status is 2, no
// window made.
//
// Contract: the main thread, before (StartWallpaper: instead of) the player's run.
#include <functional>
#include <memory>
#include <string>

#include "player/uPlayerWindow.h"

namespace lumi {

// play runs the player into the target it is given and answers the exit code.
// rootPixmap: draw into the root window's background even where a window manager runs.
int StartWallpaper(const TPlayerOptions& options, bool rootPixmap,
                   const std::function<int(std::unique_ptr<TPlayTarget>)>& play);
// "stop", "pause", "resume" or "status" (whose answer goes to stdout) to the wallpaper
// that plays; answers the exit code (1, with
// the reason on stderr, when none plays or it did not answer).
int SendWallpaperCommand(const std::string& command);

}  // namespace lumi
