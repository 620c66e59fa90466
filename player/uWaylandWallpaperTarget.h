#pragma once
// The wallpaper target on a Wayland desktop: the scene on a layer-shell surface per output
// (platform/uWaylandDesktop.h), for compositors that offer zwlr_layer_shell_v1. Made by
// the wallpaper's start (app/uWallpaperStart.h) once TWaylandDesktop::Open has answered
// and ChooseWallpaperRoute chose the Wayland route; calls as for every target
// (player/uPlayTarget.h), on the main thread. The scene is fitted to the first output and
// written straight into its free buffer; every other output shows the same frame as a
// screen of its size would. Commands come from the control socket (null: none) as for the
// X11 wallpaper; the scene pauses (evPause) while every output is stalled or covered, the
// session is locked or on battery, or it was asked to, and plays on (evResume) after.
#include <memory>

#include "platform/uControlSocket.h"
#include "platform/uWaylandDesktop.h"
#include "player/uPlayTarget.h"

namespace lumi {

std::unique_ptr<TPlayTarget> MakeWaylandWallpaperTarget(std::unique_ptr<TWaylandDesktop> desktop,
                                                        std::unique_ptr<TControlServer> control);

}  // namespace lumi
