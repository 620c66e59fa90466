// lumivale: the screensaver player. A built screensaver or program is a copy of this file
// with a bundle appended; the command line picks one run mode (see app/uRunModes.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/uRunModes.h"
#include "app/uStillPreview.h"
#include "app/uWallpaperStart.h"
#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "dialog/uSettingsDialog.h"
#include "player/uPlayerWindow.h"
#include "config/uScrSettings.h"
#include "platform/uCloseDeadline.h"
#include "platform/uDisplayCheck.h"
#include "platform/uInstanceLock.h"
#include "platform/uSignals.h"
#include "platform/uX11Window.h"
#include "project/uBundleReader.h"

using namespace lumi;

// A built program has its bundle appended; the unbuilt player has none.
static bool CarriesBundle(const std::string& programPath) {
  int64_t pos = 0;
  int32_t count = 0;
  try {
    return LocateBundle(programPath, pos, count);
  } catch (const ELumiError&) {
    return true;  // a damaged bundle is reported by the mode that reads it
  }
}

// Every mode that shows something needs a display: without one it says so and ends with 1.
static bool HaveUsableDisplay() {
  const std::string problem = DisplayProblem();
  if (problem.empty()) return true;
  Warn(problem);
  return false;
}

// What a command line asks for, from either kind of option: the mode, and for play the
// player's options and where it plays. Only the screensaver-protocol modes take the
// single-instance lock; xscreensaver's never do.
struct TStart {
  TRunMode Mode = TRunMode::rmNothing;
  bool TakesLock = false;
  TPlayerOptions Options;             // rmPlay
  TTargetKind Target = TTargetKind::tkFullScreen;
  bool RootPixmap = false;            // Target tkWallpaper: into the root's background
  uint64_t ForeignWindow = 0;         // Target tkForeign
  std::string HandleArg;              // rmPreview
  std::string BundleSource;           // rmSettings: the bundle shown
};

static TStart DecideStart(const std::string& programPath, const TXssOptions& xss) {
  TStart start;
  start.Options.ProgramPath = programPath;
  start.Options.Overrides = xss.Overrides;
  if (xss.Kind == TXssKind::xkWindowId || xss.Kind == TXssKind::xkRoot || xss.Kind == TXssKind::xkWindow ||
      xss.Kind == TXssKind::xkWallpaper) {
    start.Mode = TRunMode::rmPlay;
    start.Options.BundleSource = programPath;
    // The unbuilt player given a file plays that file (a desktop opens ours with
    // "lumivale -window FILE").
    if (IsDevelopmentPlayer(programPath) && xss.Rest.size() == 1 && FileExists(xss.Rest[0]))
      start.Options.BundleSource = xss.Rest[0];
    if (xss.Kind == TXssKind::xkWallpaper) {
      start.Target = TTargetKind::tkWallpaper;
      start.RootPixmap = xss.RootPixmap;
      // Behind the desktop a scene is seen, not heard, unless asked for.
      if (!xss.Sound) {
        start.Options.Overrides.Sound = false;
        start.Options.Overrides.Music = false;
      }
      // Its objects step on the player's thread: one wake-up a frame, not one per object.
      start.Options.StepObjectsHere = true;
    } else if (xss.Kind == TXssKind::xkWindow) {
      start.Options.WindowedMode = true;
      start.Target = TTargetKind::tkWindow;
    } else {
      start.Target = TTargetKind::tkForeign;
      start.ForeignWindow = xss.Kind == TXssKind::xkWindowId ? xss.WindowId : XssTargetWindow();
    }
    return start;
  }
  const std::vector<std::string>& rest = xss.Rest;
  const TLaunch launch = DecideLaunch(programPath, rest, !rest.empty() && FileExists(rest[0]));
  start.Mode = launch.Mode;
  start.TakesLock = true;
  start.HandleArg = launch.HandleArg;
  start.BundleSource = launch.BundleSource.empty() ? programPath : launch.BundleSource;
  start.Options.BundleSource = launch.BundleSource;
  start.Options.WindowedMode = launch.WindowedMode;
  start.Target = launch.WindowedMode ? TTargetKind::tkWindow : TTargetKind::tkFullScreen;
  return start;
}

static int PlayInto(const TStart& start, std::unique_ptr<TPlayTarget> target) {
  // From the first stop signal or close on, the run ends within the deadline.
  StartCloseDeadline();
  TPlayerWindow form(start.Options, std::move(target));
  return form.Run();
}

static int Play(const TStart& start) {
  // The wallpaper plays only once: a later start hands its scene to the one that plays.
  if (start.Target == TTargetKind::tkWallpaper)
    return StartWallpaper(start.Options, start.RootPixmap,
                          [&start](std::unique_ptr<TPlayTarget> t) { return PlayInto(start, std::move(t)); });
  return PlayInto(start, MakePlayTarget(start.Target, start.ForeignWindow));
}

// The stop signals are caught from the first moment the program's own code runs (before
// static initialisers and main), so that a SIGTERM during the start ends the run in order
// too; main installs them again, which changes nothing.
[[gnu::constructor(101)]] static void CatchStopSignalsEarly() { InstallStopSignals(); }

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string programPath = ProgramPath().empty() ? std::string(argv[0]) : ProgramPath();
  InstallStopSignals();
  // Warnings name the program as it was started: a built screensaver by its own name.
  SetProgramName(ExtractFileName(programPath));

  // xscreensaver's options come first: they are not screensaver-protocol letters.
  const TXssOptions xss = ParseXssOptions(args);
  switch (xss.Kind) {
    case TXssKind::xkHelp:
      std::fputs(HelpText(ExtractFileName(programPath)).c_str(), stdout);
      return 0;
    case TXssKind::xkVersion:
      std::printf("lumivale %s\n", LUMI_VERSION);
      return 0;
    case TXssKind::xkBadWindowId:
      Warn("-window-id needs a window id (decimal or 0x-hex), not \"" + xss.BadText + "\"");
      return 1;
    case TXssKind::xkBadOption:
      Warn(xss.BadText + "; " + ExtractFileName(programPath) + " --help lists the options");
      return 1;
    case TXssKind::xkWallpaperCommand:
      return SendWallpaperCommand(xss.WallpaperCommand);
    default:
      break;
  }

  if (xss.Kind == TXssKind::xkNone && xss.Rest.empty() && IsDevelopmentPlayer(programPath) &&
      !CarriesBundle(programPath)) {
    std::fputs(UnbuiltUsage(ExtractFileName(programPath)).c_str(), stderr);
    return 2;
  }
  const TStart start = DecideStart(programPath, xss);
  if (start.Mode == TRunMode::rmNothing) {
    Warn(NothingToDoNote(programPath, xss.Rest));
    return 0;
  }
  if (start.Mode == TRunMode::rmPassword) return 0;

  TInstanceLock lock;
  if (start.TakesLock) {
    const std::string lockPath = InstanceLockPath();
    switch (lock.Acquire(lockPath)) {
      case TInstanceLock::lrHeldElsewhere:
        return 0;
      case TInstanceLock::lrTaken:
        // Playing unguarded would let two copies run at once; someone else's file must not
        // decide that.
        Warn(EscapeControls(lockPath), "the single-instance lock is taken by a link or another user's file; not starting");
        return 1;
      default:
        break;
    }
  }

  // Under a Wayland compositor the wallpaper's start decides whether X is wanted at all.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool waylandWallpaper = start.Mode == TRunMode::rmPlay && start.Target == TTargetKind::tkWallpaper &&
                                wayland && *wayland;
  if (!waylandWallpaper && !HaveUsableDisplay()) return 1;
  switch (start.Mode) {
    case TRunMode::rmPreview:
      StartCloseDeadline();
      return RunStillPreview(start.HandleArg, programPath);
    case TRunMode::rmSettings:
      // GTK's own loop; SDL is never started in this mode.
      return RunSettingsDialog(start.BundleSource, SettingsFilePath(programPath));
    case TRunMode::rmPlay:
      return Play(start);
    default:
      return 0;
  }
}
