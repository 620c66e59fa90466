/*
 * Draws one still picture from the program's bundle into a window owned by another process, after
 * waiting for that window to become visible. Only a malformed id ends with 1; the other early
 * exits return 0.
 */
#include "app/uStillPreview.h"

#include "app/uRunModes.h"
#include "core/uMessages.h"
#include "core/uTickClock.h"
#include "player/uPlayTarget.h"
#include "player/uBundleFiles.h"
#include "platform/uMessageBox.h"
#include "platform/uSignals.h"
#include "platform/uX11Window.h"
#include "project/uZQProject.h"

namespace lumi {

static constexpr uint32_t kVisibleWaitMs = 5000;

int RunStillPreview(const std::string& handleArg, const std::string& programPath) {
  const auto id = ParseDecimalId(handleArg);
  if (!id) {
    PrintPlayerMessage("Lumivale Screensaver",
                       "preview: the window id \"" + handleArg + "\" is not a decimal number");
    return 1;
  }
  // Wait for the box to become visible; give up when it does not exist or stays hidden.
  const uint32_t start = GetTickCount();
  for (;;) {
    const TX11WindowInfo info = QueryX11Window(*id);
    if (!info.Exists) {
      Warn("preview: there is no X11 window " + handleArg + "; nothing drawn");
      return 0;
    }
    if (info.Viewable) break;
    if (StopRequested()) return 0;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms.
    if (static_cast<uint32_t>(GetTickCount() - start) >= kVisibleWaitMs) {
      Warn("preview: window " + handleArg + " did not become visible within " + std::to_string(kVisibleWaitMs / 1000) +
           " s; nothing drawn");
      return 0;
    }
    SleepMs(10);
  }

  TProject project;
  // Loading comes after the wait, so a box that never shows costs no bundle read.
  if (!LoadBundleProject(programPath, project) || project.Image().Empty()) return 0;

  // The box is a foreign window like xscreensaver's: the picture fills it, scaled.
  std::unique_ptr<TPlayTarget> target = MakePlayTarget(TTargetKind::tkForeign, *id);
  // Create returns a problem text, empty on success; StartPlay and Present may run only after
  // that.
  if (!target->Create("").empty()) return 0;
  target->StartPlay({"", project.Image().Width(), project.Image().Height(), true, false});
  target->Present(project.Image(), nullptr);
  return 0;
}

}  // namespace lumi
