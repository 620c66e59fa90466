/*
 * Keeps one wallpaper surface per X monitor: a desktop window, or a piece of the root's pixmap
 * when that is asked for or no window manager runs. Open connects, starts the cover watch, makes
 * the surfaces and reads the first coverage; Show then maps the windows. After that Dispatch
 * drains the event queue and re-reads monitors and coverage at most once per call, while Wait
 * blocks until the connection has more. The surfaces are made on the shared connection, so they
 * are released before it is closed.
 */
#include "platform/uX11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace lumi {
namespace {

Atom A(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

void SetAtoms(Display* dpy, Window w, const char* property, std::initializer_list<const char*> values) {
  std::vector<Atom> atoms;
  for (const char* v : values) atoms.push_back(A(dpy, v));
  // Xlib takes format 32 data as an array of longs, which is what Atom is, so the vector's storage
  // can be passed as it stands.
  XChangeProperty(dpy, w, A(dpy, property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// A window property holding one window id, or 0.
Window WindowProperty(Display* dpy, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Window out = 0;
  if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && n == 1)
    out = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return out;
}

// An Xlib error handler gets no user pointer, so it answers through this global; WindowManagerRuns
// clears it just before installing the handler.
bool g_badWindow = false;
int CatchBadWindow(Display*, XErrorEvent*) {
  g_badWindow = true;
  return 0;
}

}  // namespace

std::vector<TDesktopMonitor> QueryDesktopMonitors(Display* dpy) {
  std::vector<TDesktopMonitor> out;
  const Window root = DefaultRootWindow(dpy);
  int ev = 0, err = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5. An older server, or one that lists no usable monitor, ends in
  // the whole-screen entry below.
  if (XRRQueryExtension(dpy, &ev, &err) && XRRQueryVersion(dpy, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(dpy, root, True, &n)) {
      for (int i = 0; i < n; ++i) {
        if (m[i].width <= 0 || m[i].height <= 0) continue;
        TDesktopMonitor mon{"", m[i].x, m[i].y, m[i].width, m[i].height, m[i].primary != 0};
        if (char* name = m[i].name != None ? XGetAtomName(dpy, m[i].name) : nullptr) {
          mon.Name = name;
          XFree(name);
        }
        // The primary goes to the front wherever the server lists it; the others keep their order.
        if (mon.Primary) out.insert(out.begin(), mon);
        else out.push_back(mon);
      }
      XRRFreeMonitors(m);
    }
  }
  if (out.empty()) {
    // The fixed name lets FollowMonitors match this entry from one query to the next.
    const int s = DefaultScreen(dpy);
    if (DisplayWidth(dpy, s) > 0 && DisplayHeight(dpy, s) > 0)
      out.push_back({"screen", 0, 0, DisplayWidth(dpy, s), DisplayHeight(dpy, s), true});
  }
  return out;
}

// Leaves the window unmapped: a window manager reads the type, state and hints when the window is
// mapped, so they must all be set before Map.
TDesktopWindow::TDesktopWindow(Display* dpy, const TDesktopMonitor& m, const std::string& title)
    : FDpy(dpy), FMonitor(m) {
  const Window root = DefaultRootWindow(dpy);
  XSetWindowAttributes a{};
  // No background: the server paints nothing of its own between our frames.
  a.background_pixmap = None;
  a.event_mask = ExposureMask | StructureNotifyMask;
  FWindow = XCreateWindow(dpy, root, m.X, m.Y, static_cast<unsigned>(m.W), static_cast<unsigned>(m.H), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
  // What a desktop's window is: the window manager keeps it below everything, on every
  // workspace, out of taskbars and pagers, and never gives it the focus.
  SetAtoms(dpy, FWindow, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
  SetAtoms(dpy, FWindow, "_NET_WM_STATE",
           {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
  // An unsigned long although the property has 32-bit items, because Xlib reads format 32 data as
  // longs.
  const unsigned long allDesktops = 0xFFFFFFFFul;
  XChangeProperty(dpy, FWindow, A(dpy, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&allDesktops), 1);
  // The plain name serves window managers that do not read _NET_WM_NAME, which carries the title
  // as UTF-8.
  XStoreName(dpy, FWindow, title.c_str());
  XChangeProperty(dpy, FWindow, A(dpy, "_NET_WM_NAME"), A(dpy, "UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XClassHint cls{const_cast<char*>("lumivale-wallpaper"), const_cast<char*>("Lumivale")};
  XSetClassHint(dpy, FWindow, &cls);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(dpy, FWindow, &hints);
  XSizeHints size{};
  // Equal minimum and maximum sizes fix the window at the monitor's size; the US flags mark place
  // and size as the user's choice, which window managers tend to respect over their own placement.
  size.flags = USPosition | USSize | PMinSize | PMaxSize;
  size.x = m.X;
  size.y = m.Y;
  size.min_width = size.max_width = m.W;
  size.min_height = size.max_height = m.H;
  XSetWMNormalHints(dpy, FWindow, &size);
  // An empty input shape: the pointer is never over this window, so clicks and drops
  // reach whatever lies below it (the desktop's icons, the root window).
  XShapeCombineRectangles(dpy, FWindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  FImage = std::make_unique<TShmImage>(dpy, FWindow);
  // A constructor returns nothing, so the outcome is kept in FProblem; Open and FollowMonitors
  // look at it before they keep the window.
  FProblem = FImage->Resize(m.W, m.H);
  FPresenter = std::make_unique<TPresenter>(FImage.get());
}

// Creates no window: the image is made on the shared root pixmap at the monitor's place, which is
// why Map and the destructor test FWindow first.
TDesktopWindow::TDesktopWindow(Display* dpy, const TDesktopMonitor& m, unsigned long rootPixmap)
    : FDpy(dpy), FMonitor(m), FRootPixmap(rootPixmap) {
  FImage = std::make_unique<TShmImage>(dpy, rootPixmap, m.X, m.Y, DefaultRootWindow(dpy));
  FProblem = FImage->Resize(m.W, m.H);
  FPresenter = std::make_unique<TPresenter>(FImage.get());
}

TDesktopWindow::~TDesktopWindow() {
  // The presenter was given a plain pointer to the image, and the image was made on the window, so
  // they go in that order.
  FPresenter.reset();
  FImage.reset();
  if (FWindow) XDestroyWindow(FDpy, FWindow);
}

void TDesktopWindow::Follow(const TDesktopMonitor& m) {
  // Both are compared before FMonitor is overwritten. If only the primary flag changed, it is
  // stored and the image stays.
  const bool resized = m.W != FMonitor.W || m.H != FMonitor.H;
  const bool moved = m.X != FMonitor.X || m.Y != FMonitor.Y;
  FMonitor = m;
  if (FRootPixmap) {
    // On the root's pixmap the image's place is fixed at its making.
    if (!resized && !moved) return;
    // Dropped first because it points to the image that the next line replaces.
    FPresenter.reset();
    FImage = std::make_unique<TShmImage>(FDpy, FRootPixmap, m.X, m.Y, DefaultRootWindow(FDpy));
    FProblem = FImage->Resize(m.W, m.H);
    FPresenter = std::make_unique<TPresenter>(FImage.get());
    return;
  }
  // The new hints go out before the resize: going from 1920x1080 to 2560x1440, the old maximum
  // would still allow only 1920x1080.
  XSizeHints size{};
  size.flags = USPosition | USSize | PMinSize | PMaxSize;
  size.x = m.X;
  size.y = m.Y;
  size.min_width = size.max_width = m.W;
  size.min_height = size.max_height = m.H;
  XSetWMNormalHints(FDpy, FWindow, &size);
  XMoveResizeWindow(FDpy, FWindow, m.X, m.Y, static_cast<unsigned>(m.W), static_cast<unsigned>(m.H));
  // The image is placed relative to the window, so a move alone keeps it.
  if (!resized) return;
  FPresenter.reset();
  FProblem = FImage->Resize(m.W, m.H);
  FPresenter = std::make_unique<TPresenter>(FImage.get());
}

void TDesktopWindow::Map() {
  if (!FWindow) return;
  XMapWindow(FDpy, FWindow);
  XLowerWindow(FDpy, FWindow);
}

TX11Desktop::TX11Desktop() = default;

TX11Desktop::~TX11Desktop() {
  // The windows go first: their destructors still use the connection, and in root mode their
  // images lie on FRoot's pixmap.
  FWindows.clear();
  FRoot.reset();
  if (FDpy) XCloseDisplay(FDpy);
}

std::unique_ptr<TDesktopWindow> TX11Desktop::MakeWindow(const TDesktopMonitor& m) {
  // Whether Open set FRoot decides the mode for monitors that appear later too.
  if (FRoot) return std::make_unique<TDesktopWindow>(FDpy, m, FRoot->Pixmap());
  return std::make_unique<TDesktopWindow>(FDpy, m, FTitle);
}

// Returns an empty string on success, otherwise the reason. After a failure partway, what was made
// so far stays for the destructor to release.
std::string TX11Desktop::Open(const std::string& title, bool rootPixmap) {
  FTitle = title;
  FDpy = XOpenDisplay(nullptr);
  if (!FDpy) return "cannot open the X display";
  int shapeEv = 0, shapeErr = 0;
  if (!XShapeQueryExtension(FDpy, &shapeEv, &shapeErr))
    return "the X server has no SHAPE extension: the wallpaper would catch the desktop's clicks";
  // Monitors set by a client (xrandr --setmonitor) are told of only by a ConfigureNotify
  // on the root window; outputs and CRTCs by RandR's own events. The cover watch adds
  // the root's property events.
  FCover = std::make_unique<TCoverWatch>(FDpy);
  // XSelectInput replaces this client's whole mask on a window, so the structure events are handed
  // over to be joined with the watch's own instead of being selected separately.
  FCover->Start(StructureNotifyMask);
  int err = 0;
  // FRandrEvent receives the number of the extension's first event, to which Dispatch adds the RR
  // offsets; -1 turns that test off.
  if (XRRQueryExtension(FDpy, &FRandrEvent, &err))
    XRRSelectInput(FDpy, DefaultRootWindow(FDpy), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                                                      RROutputChangeNotifyMask);
  else
    FRandrEvent = -1;
  // Without a window manager nothing keeps a window below the others: the root's
  // background is the one place that stays behind everything.
  if (rootPixmap || !WindowManagerRuns()) {
    FRoot = std::make_unique<TRootPixmap>(FDpy);
    if (std::string e = FRoot->Take(); !e.empty()) return e;
  }
  for (const TDesktopMonitor& m : QueryDesktopMonitors(FDpy)) {
    auto w = MakeWindow(m);
    // One failed monitor ends Open, whereas FollowMonitors merely skips it.
    if (!w->Problem().empty()) return w->Problem();
    FWindows.push_back(std::move(w));
  }
  if (FWindows.empty()) return "the X display has no monitor";
  for (auto& w : FWindows) FCover->Ignore(w->Id());
  UpdateCoverage();
  XFlush(FDpy);
  return {};
}

void TX11Desktop::Show() {
  // FollowMonitors reads this to map a new monitor's window at once, or leave it for Show.
  FShown = true;
  for (auto& w : FWindows) w->Map();
  XFlush(FDpy);
}

bool TX11Desktop::WindowManagerRuns() {
  const Atom check = A(FDpy, "_NET_SUPPORTING_WM_CHECK");
  const ::Window w = WindowProperty(FDpy, DefaultRootWindow(FDpy), check);
  if (!w) return false;
  // A window manager that died leaves the property naming a window that is gone.
  XSync(FDpy, False);
  g_badWindow = false;
  XErrorHandler old = XSetErrorHandler(CatchBadWindow);
  // A live check window names itself, so the comparison also rejects an id that has since passed
  // to some other window.
  const ::Window self = WindowProperty(FDpy, w, check);
  XSync(FDpy, False);
  XSetErrorHandler(old);
  return !g_badWindow && self == w;
}

bool TX11Desktop::FollowMonitors() {
  const std::vector<TDesktopMonitor> now = QueryDesktopMonitors(FDpy);
  bool changed = false;
  // Windows whose monitor is gone go; the others follow theirs, found by name.
  for (size_t i = FWindows.size(); i-- > 0;) {
    const auto it = std::find_if(now.begin(), now.end(),
                                 [&](const TDesktopMonitor& m) { return m.Name == FWindows[i]->Monitor().Name; });
    if (it == now.end()) {
      // Done before the erase, while the window can still give its id; a stale entry could hide a
      // later client that is given the same one.
      FCover->Unignore(FWindows[i]->Id());
      // The loop runs from the back, so this shifts only entries already visited.
      FWindows.erase(FWindows.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    } else if (!(*it == FWindows[i]->Monitor())) {
      FWindows[i]->Follow(*it);
      changed = true;
    }
  }
  for (const TDesktopMonitor& m : now) {
    const bool known = std::any_of(FWindows.begin(), FWindows.end(),
                                   [&](const auto& w) { return w->Monitor().Name == m.Name; });
    if (known) continue;
    auto w = MakeWindow(m);
    if (!w->Problem().empty()) continue;  // that monitor stays without a scene
    if (FShown) w->Map();
    FCover->Ignore(w->Id());
    FWindows.push_back(std::move(w));
    changed = true;
  }
  // The primary first, as at the start: the scene is fitted to it.
  std::stable_partition(FWindows.begin(), FWindows.end(), [](const auto& w) { return w->Monitor().Primary; });
  XFlush(FDpy);
  return changed;
}

bool TX11Desktop::UpdateCoverage() {
  const std::vector<TCoverRect> covering = FCover->Covering();
  bool changed = false;
  for (auto& w : FWindows) {
    const TDesktopMonitor& m = w->Monitor();
    // With monitors at x 0 and 1920, each 1920 wide, a maximized window at x 1920 of that width
    // has its centre at 2880 and covers only the second.
    const bool covered = std::any_of(covering.begin(), covering.end(),
                                     [&](const TCoverRect& r) { return CentreOn(r, m.X, m.Y, m.W, m.H); });
    if (covered != w->Covered()) changed = true;
    w->SetCovered(covered);
  }
  return changed;
}

bool TX11Desktop::AllCovered() const {
  // all_of is true for an empty list, so without the first test a desktop with no windows would
  // count as covered.
  return !FWindows.empty() && std::all_of(FWindows.begin(), FWindows.end(), [](const auto& w) { return w->Covered(); });
}

TX11Desktop::TChanges TX11Desktop::Dispatch() {
  bool monitors = false, cover = false;
  while (XPending(FDpy) > 0) {
    XEvent e;
    XNextEvent(FDpy, &e);
    // The watch sees the event ahead of the branches that continue, since it follows events on the
    // root as well.
    if (FCover->Handle(e)) cover = true;
    if (FRandrEvent >= 0 && (e.type == FRandrEvent + RRScreenChangeNotify || e.type == FRandrEvent + RRNotify)) {
      // Brings Xlib's cached screen size up to date, which DisplayWidth and DisplayHeight return
      // in QueryDesktopMonitors.
      XRRUpdateConfiguration(&e);
      monitors = true;
      continue;
    }
    if (e.type == ConfigureNotify && e.xconfigure.window == DefaultRootWindow(FDpy)) {
      monitors = true;
      continue;
    }
    // Expose events come in runs that count down to 0; acting on the last one pushes the image
    // once per run.
    if (e.type == Expose && e.xexpose.count == 0) {
      for (auto& w : FWindows)
        if (w->Id() == e.xexpose.window) w->Repush();
    }
  }
  // Several events come for one change: the monitors and the coverage are read once.
  TChanges out;
  out.Monitors = monitors && FollowMonitors();
  // New or moved windows need their coverage worked out even if no client changed.
  if (cover || out.Monitors) out.Coverage = UpdateCoverage();
  return out;
}

bool TX11Desktop::Wait(int timeoutMs) {
  // Events already in Xlib's queue do not make the socket readable, so poll alone would sleep on
  // them. XPending also flushes the requests still waiting to be sent.
  if (XPending(FDpy) > 0) return true;
  pollfd p{ConnectionNumber(FDpy), POLLIN, 0};
  // A timeout and a poll interrupted by a signal both give false; a negative timeoutMs waits
  // without limit.
  return poll(&p, 1, timeoutMs) > 0;
}

int TX11Desktop::ConnectionFd() const { return FDpy ? ConnectionNumber(FDpy) : -1; }

}  // namespace lumi
