/*
 * Reads the window manager's properties on the root and the clients to find the rectangles that
 * fullscreen or maximized windows take. Start interns the atoms, selects the root's events and
 * tracks the first client list; Handle tracks again when the stacking list changes, and Covering
 * queries the tracked clients afresh. A client can vanish between two requests, so requests on
 * clients run under a handler that swallows errors, with an XSync on both sides.
 */
#include "platform/uX11Coverage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace lumi {
namespace {

// A property of 32-bit items (atoms, windows, cardinals); empty when missing or gone.
std::vector<unsigned long> Longs(Display* dpy, Window w, Atom property, Atom type) {
  std::vector<unsigned long> out;
  Atom actual = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, property, 0, 4096, False, type, &actual, &format, &n, &after, &data) == Success &&
      data && format == 32) {
    // Xlib returns format 32 items as an array of unsigned long, 8 bytes apart on 64-bit Linux, so
    // a cast to a 32-bit type would misread them.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + n);
  }
  if (data) XFree(data);
  return out;
}

// Xlib's default error handler ends the process, which a client closing in mid-query must not
// cause.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool CentreOn(const TCoverRect& r, int x, int y, int w, int h) {
  // The far edges are exclusive: a 640 wide window at x 1600 has its centre at 1920, so it is on
  // the monitor that starts at 1920 and not on the one spanning 0 to 1919.
  const long cx = long{r.X} + r.W / 2, cy = long{r.Y} + r.H / 2;
  return cx >= x && cx < long{x} + w && cy >= y && cy < long{y} + h;
}

void TCoverWatch::Start(long rootMask) {
  FStacking = XInternAtom(FDpy, "_NET_CLIENT_LIST_STACKING", False);
  FState = XInternAtom(FDpy, "_NET_WM_STATE", False);
  FDesktop = XInternAtom(FDpy, "_NET_WM_DESKTOP", False);
  FCurrent = XInternAtom(FDpy, "_NET_CURRENT_DESKTOP", False);
  XSelectInput(FDpy, DefaultRootWindow(FDpy), rootMask | PropertyChangeMask);
  Track(Longs(FDpy, DefaultRootWindow(FDpy), FStacking, XA_WINDOW));
}

void TCoverWatch::Track(const std::vector<unsigned long>& clients) {
  // A client may be gone by the time we ask for its events: that error is no fault.
  XSync(FDpy, False);
  XErrorHandler old = XSetErrorHandler(IgnoreErrors);
  for (unsigned long c : clients)
    if (FClients.insert(c).second && !FIgnored.count(c))
      XSelectInput(FDpy, c, PropertyChangeMask | StructureNotifyMask);
  // Requests are buffered; this sync brings their errors in while IgnoreErrors is still installed.
  XSync(FDpy, False);
  XSetErrorHandler(old);
  // Forget the clients that left the list (their windows may be gone already).
  for (auto it = FClients.begin(); it != FClients.end();)
    it = std::find(clients.begin(), clients.end(), *it) == clients.end() ? FClients.erase(it) : std::next(it);
}

bool TCoverWatch::Handle(const XEvent& e) {
  const Window root = DefaultRootWindow(FDpy);
  if (e.type == PropertyNotify) {
    const Atom a = e.xproperty.atom;
    if (e.xproperty.window == root) {
      if (a == FStacking) Track(Longs(FDpy, root, FStacking, XA_WINDOW));
      return a == FStacking || a == FCurrent;
    }
    return FClients.count(e.xproperty.window) && (a == FState || a == FDesktop);
  }
  // A client moved, resized, mapped or unmapped.
  if (e.type == ConfigureNotify || e.type == MapNotify || e.type == UnmapNotify || e.type == DestroyNotify)
    return FClients.count(e.xany.window) > 0;
  return false;
}

std::vector<TCoverRect> TCoverWatch::Covering() {
  std::vector<TCoverRect> out;
  const Window root = DefaultRootWindow(FDpy);
  const std::vector<unsigned long> current = Longs(FDpy, root, FCurrent, XA_CARDINAL);
  const Atom fullscreen = XInternAtom(FDpy, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom maxV = XInternAtom(FDpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom maxH = XInternAtom(FDpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  const Atom hidden = XInternAtom(FDpy, "_NET_WM_STATE_HIDDEN", False);
  XSync(FDpy, False);
  XErrorHandler old = XSetErrorHandler(IgnoreErrors);
  for (unsigned long c : FClients) {
    if (FIgnored.count(c)) continue;
    const std::vector<unsigned long> state = Longs(FDpy, c, FState, XA_ATOM);
    auto has = [&](Atom a) { return std::find(state.begin(), state.end(), a) != state.end(); };
    // Maximized one way only, like a window tiled to half the screen, is not enough.
    if (has(hidden) || !(has(fullscreen) || (has(maxV) && has(maxH)))) continue;
    const std::vector<unsigned long> desktop = Longs(FDpy, c, FDesktop, XA_CARDINAL);
    // 0xFFFFFFFF stands for every workspace. If either property is missing, the window stays in.
    if (!desktop.empty() && !current.empty() && desktop[0] != 0xFFFFFFFFul && desktop[0] != current[0]) continue;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(FDpy, c, &a) || a.map_state != IsViewable) continue;
    // The attributes give a position relative to the parent, often the window manager's frame, so
    // the origin is translated to the root.
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(FDpy, c, root, 0, 0, &x, &y, &child)) continue;
    out.push_back({x, y, a.width, a.height});
  }
  XSync(FDpy, False);
  XSetErrorHandler(old);
  return out;
}

}  // namespace lumi
