#include "app/uWallpaperStart.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <system_error>

#include "config/uScrSettings.h"
#include "core/uAnsiText.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "platform/uControlSocket.h"
#include "platform/uDisplayCheck.h"
#include "platform/uInstanceLock.h"
#include "player/uWallpaperControl.h"
#include "player/uWallpaperTarget.h"
#include "player/uWaylandWallpaperTarget.h"

namespace lumi {
namespace {

// How long a stop waits for the wallpaper to be gone: its close deadline and some.
constexpr int kStopWaitMs = 15000;

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? path : JoinPath(cwd.string(), path);
}

int Send(const std::string& command) {
  std::string reply;
  const std::string why = SendControl(ControlSocketPath(WallpaperLockPath()), command, reply);
  if (!why.empty()) {
    Warn(why);
    return 1;
  }
  if (reply == "ok") return 0;
  if (reply.rfind("ok ", 0) == 0) {
    std::printf("%s\n", reply.substr(3).c_str());
    return 0;
  }
  Warn("the wallpaper answered: " + reply);
  return 1;
}

}  // namespace

int StartWallpaper(const TPlayerOptions& options, bool rootPixmap,
                   const std::function<int(std::unique_ptr<TPlayTarget>)>& play) {
  const std::string lockPath = WallpaperLockPath();
  TInstanceLock lock;
  switch (lock.Acquire(lockPath)) {
    case TInstanceLock::lrHeldElsewhere: {
      TWallpaperPlay p{Absolute(options.BundleSource), Absolute(SettingsFilePath(options.ProgramPath)),
                       options.Overrides};
      const std::optional<std::string> line = EncodePlayCommand(p);
      if (!line) {
        Warn(EscapeControls(p.BundleSource), "a path with a tab or a line break cannot be handed to the wallpaper");
        return 1;
      }
      return Send(*line);
    }
    case TInstanceLock::lrTaken:
      Warn(EscapeControls(lockPath), "the wallpaper's lock is a link or another user's file; not starting");
      return 1;
    default:
      break;
  }
  // Under a Wayland compositor with layer shell the scene goes on its surfaces; any other
  // plays on the X11 desktop when DISPLAY is set (XWayland), else it cannot play at all.
  std::unique_ptr<TWaylandDesktop> wayland;
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if (wl && *wl) {
    TWaylandLack lack;
    std::string message;
    wayland = TWaylandDesktop::Open(lack, message);
    const char* x = std::getenv("DISPLAY");
    if (ChooseWallpaperRoute(lack, x && *x) == TWallpaperRoute::wrNone) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 2;
    }
    // XWayland's X server, asked as every other mode asks for its display.
    if (!wayland) {
      if (const std::string problem = DisplayProblem(); !problem.empty()) {
        Warn(problem);
        return 1;
      }
    }
  }
  // Without the socket the wallpaper still plays; it cannot be told anything.
  auto control = std::make_unique<TControlServer>();
  if (const std::string why = control->Listen(ControlSocketPath(lockPath)); !why.empty()) {
    Warn(why + "; the wallpaper plays without its control socket");
    control.reset();
  }
  if (wayland) return play(MakeWaylandWallpaperTarget(std::move(wayland), std::move(control)));
  return play(MakeWallpaperTarget(std::move(control), rootPixmap));
}

int SendWallpaperCommand(const std::string& command) {
  if (const int rc = Send(command); rc != 0 || command != "stop") return rc;
  // Gone once its lock is free: the windows are closed and the run's folder removed.
  const std::string lockPath = WallpaperLockPath();
  for (int waited = 0; waited < kStopWaitMs; waited += 50) {
    TInstanceLock probe;
    if (probe.Acquire(lockPath) != TInstanceLock::lrHeldElsewhere) return 0;
    poll(nullptr, 0, 50);
  }
  Warn("the wallpaper did not stop within " + std::to_string(kStopWaitMs / 1000) + " s");
  return 1;
}

}  // namespace lumi
