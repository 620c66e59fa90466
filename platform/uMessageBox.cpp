/*
 * Works out from the environment and the kind of window how a message is shown, and passes its
 * text to Warn.
 */
#include "platform/uMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/uMessages.h"

namespace lumi {

// A dummy or offscreen driver means no, even with DISPLAY set; an empty variable counts as unset.
bool HaveDisplay() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0)) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool BoxesWanted() {
  const char* quiet = std::getenv("LUMI_NO_MESSAGE_BOX");
  // Unset, empty or "0" leaves boxes on; "1" turns them off.
  return HaveDisplay() && !(quiet && *quiet && std::strcmp(quiet, "0") != 0);
}

TMessageShow DecideMessageShow(TMessageSurface where, bool boxesWanted) {
  TMessageShow s;
  s.DrawInWindow = where != TMessageSurface::msNoWindow;
  s.Box = where == TMessageSurface::msProgramWindow && boxesWanted;
  return s;
}

void PrintPlayerMessage(const std::string& /*title*/, const std::string& text) {
  // stderr names the program, not the box's title.
  Warn(text);
}

}  // namespace lumi
