#include "platform/uX11Window.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "app/uRunModes.h"

namespace lumi {
namespace {
bool g_xError = false;
int CatchXError(Display*, XErrorEvent*) {
  g_xError = true;
  return 0;
}
}  // namespace

TX11WindowInfo QueryX11Window(uint64_t id) {
  TX11WindowInfo info;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return info;
  XSync(dpy, False);
  g_xError = false;
  auto old = XSetErrorHandler(CatchXError);
  XWindowAttributes a{};
  const Status ok = id != 0 ? XGetWindowAttributes(dpy, static_cast<Window>(id), &a) : 0;
  XSync(dpy, False);
  XSetErrorHandler(old);
  if (ok && !g_xError) {
    info.Exists = true;
    info.Viewable = a.map_state == IsViewable;
    info.Width = a.width;
    info.Height = a.height;
  }
  XCloseDisplay(dpy);
  return info;
}

uint64_t X11RootWindow() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 0;
  const uint64_t root = DefaultRootWindow(dpy);
  XCloseDisplay(dpy);
  return root;
}

uint64_t XssTargetWindow() {
  if (const char* env = std::getenv("XSCREENSAVER_WINDOW")) {
    if (auto id = ParseWindowId(env)) return *id;
  }
  return X11RootWindow();
}

}  // namespace lumi
