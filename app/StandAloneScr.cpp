// lumivale: the screensaver player. A built screensaver or program is a copy of this file
// with a bundle appended; the command line picks one run mode (see app/uRunModes.h).
#include <cstdio>
#include <string>
#include <vector>

#include "app/uRunModes.h"
#include "app/uStillPreview.h"
#include "app/uWallpaperStart.h"
#include "core/uAnsiText.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "dialog/FConfig.h"
#include "player/FStndAlneScr.h"
#include "config/uScrSettings.h"
#include "platform/uCloseDeadline.h"
#include "platform/uDisplayCheck.h"
#include "platform/uInstanceLock.h"
#include "platform/uSignals.h"
#include "platform/uX11Window.h"

using namespace lumi;

// Every mode that shows something needs a display: without one it says so and ends with 1.
static bool HaveUsableDisplay() {
  const std::string problem = DisplayProblem();
  if (problem.empty()) return true;
  Warn(problem);
  return false;
}

static int PlayInto(TPlayerOptions options, std::unique_ptr<TPlayTarget> target) {
  // From the first stop signal or close on, the run ends within the deadline.
  StartCloseDeadline();
  TfmStndAlneScr form(std::move(options), std::move(target));
  return form.Run();
}

static int Play(TPlayerOptions options, TTargetKind kind, uint64_t foreignWindow = 0) {
  if (!HaveUsableDisplay()) return 1;
  return PlayInto(std::move(options), MakePlayTarget(kind, foreignWindow));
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
    case TXssKind::xkWindowId:
    case TXssKind::xkRoot:
    case TXssKind::xkWallpaper:
    case TXssKind::xkWindow: {
      TPlayerOptions o;
      o.ProgramPath = programPath;
      o.BundleSource = programPath;
      // The unbuilt player given a file plays that file (a desktop opens ours with
      // "lumivale -window FILE").
      if (IsDevelopmentPlayer(programPath) && xss.Rest.size() == 1 && FileExists(xss.Rest[0]))
        o.BundleSource = xss.Rest[0];
      o.Overrides = xss.Overrides;
      if (xss.Kind == TXssKind::xkWallpaper) {
        // Behind the desktop a scene is seen, not heard, unless asked for.
        if (!xss.Sound) {
          o.Overrides.Sound = false;
          o.Overrides.Music = false;
        }
        // Its objects step on the player's thread: one wake-up a frame, not one per object.
        o.StepObjectsHere = true;
        if (!HaveUsableDisplay()) return 1;
        return StartWallpaper(o, xss.RootPixmap, [&o](std::unique_ptr<TPlayTarget> t) { return PlayInto(o, std::move(t)); });
      }
      if (xss.Kind == TXssKind::xkWindow) {
        o.WindowedMode = true;
        return Play(o, TTargetKind::tkWindow);
      }
      return Play(o, TTargetKind::tkForeign, xss.Kind == TXssKind::xkWindowId ? xss.WindowId : XssTargetWindow());
    }
    case TXssKind::xkNone:
      break;
  }

  const std::vector<std::string>& rest = xss.Rest;
  const TLaunch launch = DecideLaunch(programPath, rest, !rest.empty() && FileExists(rest[0]));
  if (launch.Mode == TRunMode::rmNothing) {
    Warn(NothingToDoNote(programPath, rest));
    return 0;
  }
  if (launch.Mode == TRunMode::rmPassword) return 0;

  TInstanceLock lock;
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

  switch (launch.Mode) {
    case TRunMode::rmPreview:
      if (!HaveUsableDisplay()) return 1;
      StartCloseDeadline();
      return RunStillPreview(launch.HandleArg, programPath);
    case TRunMode::rmSettings:
      if (!HaveUsableDisplay()) return 1;
      // GTK's own loop; SDL is never started in this mode.
      return RunSettingsDialog(launch.BundleSource.empty() ? programPath : launch.BundleSource,
                               SettingsFilePath(programPath));
    case TRunMode::rmPlay: {
      TPlayerOptions o;
      o.ProgramPath = programPath;
      o.BundleSource = launch.BundleSource;
      o.WindowedMode = launch.WindowedMode;
      o.Overrides = xss.Overrides;
      return Play(o, o.WindowedMode ? TTargetKind::tkWindow : TTargetKind::tkFullScreen);
    }
    default:
      return 0;
  }
}
