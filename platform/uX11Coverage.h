#pragma once
// TCoverWatch: which parts of the screen a fullscreen or maximized window covers, as the
// window manager tells it (EWMH): the clients come from the root's
// _NET_CLIENT_LIST_STACKING, their state from _NET_WM_STATE, their workspace from
// _NET_WM_DESKTOP against the root's _NET_CURRENT_DESKTOP. It learns of changes from
// property and structure events on the root and on each client (no polling): Handle
// answers whether an event may have changed what is covered, and Covering then reads it
// again.
//
// A window covers when it is mapped, on the current workspace (or every one), not hidden
// (minimized), and fullscreen or maximized both ways; what it covers is its rectangle on
// the root. Windows of our own (ignore) never cover.
//
// Contract: the thread that owns the Display connection; Start once, then Handle for
// every event read from the connection.
#include <set>
#include <vector>

typedef struct _XDisplay Display;
union _XEvent;

namespace lumi {

struct TCoverRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

class TCoverWatch {
public:
  explicit TCoverWatch(Display* dpy) : FDpy(dpy) {}
  // Selects the root's property events (the caller keeps its own mask on the root: pass
  // it in rootMask so that it is kept).
  void Start(long rootMask);
  // Windows that never cover (our own).
  void Ignore(unsigned long window) { FIgnored.insert(window); }
  void Unignore(unsigned long window) { FIgnored.erase(window); }
  bool Handle(const _XEvent& e);
  // The rectangles that covering windows take now.
  std::vector<TCoverRect> Covering();

private:
  void Track(const std::vector<unsigned long>& clients);

  Display* FDpy;
  std::set<unsigned long> FClients;  // clients whose events we asked for
  std::set<unsigned long> FIgnored;
  unsigned long FStacking = 0, FState = 0, FDesktop = 0, FCurrent = 0;  // atoms
};

// Whether a rectangle's centre lies on the monitor (x, y, w, h): a window is on the
// monitor that holds its centre, as window managers place a fullscreen window.
bool CentreOn(const TCoverRect& r, int x, int y, int w, int h);

}  // namespace lumi
