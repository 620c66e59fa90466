#pragma once
// The wallpaper target: the scene behind the desktop, a desktop window per monitor on an
// X connection of our own (platform/uX11Desktop.h), commands taken from the control
// socket (null: none) and handed to the player as events. Made by MakePlayTarget
// (without control) or by the wallpaper's start (app/uWallpaperStart.h); calls as for
// every target (player/uPlayTarget.h).
#include <memory>

#include "platform/uControlSocket.h"
#include "player/uPlayTarget.h"

namespace lumi {

// rootPixmap: into the root window's background even where a window manager runs.
std::unique_ptr<TPlayTarget> MakeWallpaperTarget(std::unique_ptr<TControlServer> control, bool rootPixmap = false);

}  // namespace lumi
