/*
 * Builds the list from up to three sources. When SDL runs on its x11 driver, a separate X
 * connection is opened and both X extensions are asked; an empty answer falls through to SDL's
 * displays and then to one fixed rectangle. The helpers report failure as an empty list, so the
 * caller needs no error path. Rectangles without area are dropped whichever source gave them.
 */
#include "platform/uMonitors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumi {
namespace {

std::vector<TMonitor> RandrMonitors(Display* dpy) {
  std::vector<TMonitor> out;
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &ev, &err) || !XRRQueryVersion(dpy, &major, &minor)) return out;
  // XRRGetMonitors came with RandR 1.5, so an older server is turned away before the call: 1.4
  // returns empty here, 1.5 goes on.
  if (major < 1 || (major == 1 && minor < 5)) return out;
  int n = 0;
  XRRMonitorInfo* m = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
  if (!m) return out;
  for (int i = 0; i < n; ++i) {
    const TMonitor mon{m[i].x, m[i].y, m[i].width, m[i].height};
    if (mon.W <= 0 || mon.H <= 0) continue;
    // The others keep their order: A, B, C with C primary come out as C, A, B.
    if (m[i].primary) out.insert(out.begin(), mon);
    else out.push_back(mon);
  }
  XRRFreeMonitors(m);
  return out;
}

std::vector<TMonitor> XineramaHeads(Display* dpy) {
  std::vector<TMonitor> out;
  int ev = 0, err = 0;
  if (!XineramaQueryExtension(dpy, &ev, &err) || !XineramaIsActive(dpy)) return out;
  int n = 0;
  XineramaScreenInfo* s = XineramaQueryScreens(dpy, &n);
  if (!s) return out;
  for (int i = 0; i < n; ++i) {
    const TMonitor mon{s[i].x_org, s[i].y_org, s[i].width, s[i].height};
    // Mirrored heads show the same pixels: one window covers them.
    const bool same = std::any_of(out.begin(), out.end(), [&](const TMonitor& o) {
      return o.X == mon.X && o.Y == mon.Y && o.W == mon.W && o.H == mon.H;
    });
    if (!same && mon.W > 0 && mon.H > 0) out.push_back(mon);
  }
  XFree(s);
  return out;
}

std::vector<TMonitor> SdlDisplays() {
  std::vector<TMonitor> out;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

}  // namespace

std::vector<TMonitor> QueryMonitors() {
  std::vector<TMonitor> best;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) {
    if (Display* dpy = XOpenDisplay(nullptr)) {
      std::vector<TMonitor> randr = RandrMonitors(dpy), xinerama = XineramaHeads(dpy);
      // On equal counts RandR wins, since only its list puts the primary first.
      best = xinerama.size() > randr.size() ? xinerama : randr;
      XCloseDisplay(dpy);
    }
  }
  if (best.empty()) best = SdlDisplays();
  if (best.empty()) best.push_back({0, 0, 640, 480});
  return best;
}

}  // namespace lumi
