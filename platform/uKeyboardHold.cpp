#include "platform/uKeyboardHold.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "core/uTickClock.h"

namespace lumi {

void TKeyboardHold::Hold(SDL_Window* window) {
  Release();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  FWindow = window;
  FDisplay = info.info.x11.display;
  FXWindow = info.info.x11.window;
  FLastTry = GetTickCount();
  TryGrab();
}

bool TKeyboardHold::TryGrab() {
  auto* dpy = static_cast<Display*>(FDisplay);
  XWindowAttributes a{};
  // A grab on a window that is not viewable fails; the next Keep tries again.
  if (!XGetWindowAttributes(dpy, FXWindow, &a) || a.map_state != IsViewable) return false;
  FGrabbed = XGrabKeyboard(dpy, FXWindow, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (FGrabbed) XSetInputFocus(dpy, FXWindow, RevertToParent, CurrentTime);
  XFlush(dpy);
  return FGrabbed;
}

void TKeyboardHold::Keep() {
  if (!FDisplay) return;
  const uint32_t now = GetTickCount();
  if (static_cast<uint32_t>(now - FLastTry) < 250) return;
  FLastTry = now;
  auto* dpy = static_cast<Display*>(FDisplay);
  // A grab ends when its window is unmapped or another client's grab wins; the focus
  // tells: while the grab holds, it stays on our window.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  if (FGrabbed && focus == FXWindow) return;
  TryGrab();
}

void TKeyboardHold::Release() {
  if (FDisplay && FGrabbed) {
    auto* dpy = static_cast<Display*>(FDisplay);
    XUngrabKeyboard(dpy, CurrentTime);
    XFlush(dpy);
  }
  FDisplay = nullptr;
  FWindow = nullptr;
  FXWindow = 0;
  FGrabbed = false;
}

}  // namespace lumi
