#pragma once
// TX11Desktop: the windows behind the desktop on X11, one per RandR monitor, on an X
// connection of our own (no SDL video). Each is a window of type
// _NET_WM_WINDOW_TYPE_DESKTOP, kept below, sticky, skipped by taskbars and pagers, never
// focused, with an empty input shape so that clicks reach the desktop's own window and
// its icons. Frames reach it through a shared-memory image (platform/uShmImage.h) and a
// TPresenter over it, so that only what changed is pushed.
//
// Monitors added, removed or resized while playing are followed: RandR tells of them on
// the root window, and Dispatch makes, moves or drops windows to match (a window keeps
// its monitor's name; a monitor that changed size gets new pixels). An expose is
// answered by pushing the image again, so the windows never flash black. A monitor that
// a fullscreen or maximized window covers is marked so (platform/uX11Coverage.h), from
// the window manager's property events.
//
// Contract: one thread. Open, then Show once the first frames are ready; then loop
// {Wait, Dispatch, the presenters}. A window reference stays valid until the next
// Dispatch that answers true.
#include <memory>
#include <string>
#include <vector>

#include "platform/uPresenter.h"
#include "platform/uRootPixmap.h"
#include "platform/uShmImage.h"
#include "platform/uX11Coverage.h"

typedef struct _XDisplay Display;

namespace lumi {

struct TDesktopMonitor {
  std::string Name;  // RandR's name of the monitor ("DP-1", or the one given to --setmonitor)
  int X = 0, Y = 0, W = 0, H = 0;
  bool Primary = false;
  bool operator==(const TDesktopMonitor&) const = default;
};

// RandR 1.5's monitors, the primary first; one monitor as large as the root where RandR
// has none to tell (an old server). Empty only without a usable root.
std::vector<TDesktopMonitor> QueryDesktopMonitors(Display* dpy);

class TDesktopWindow {
public:
  TDesktopWindow(Display* dpy, const TDesktopMonitor& m, const std::string& title);
  // The monitor's part of the root's background pixmap instead of a window of its own.
  TDesktopWindow(Display* dpy, const TDesktopMonitor& m, unsigned long rootPixmap);
  ~TDesktopWindow();
  TDesktopWindow(const TDesktopWindow&) = delete;
  TDesktopWindow& operator=(const TDesktopWindow&) = delete;

  // "" or why it has no pixels.
  const std::string& Problem() const { return FProblem; }
  const TDesktopMonitor& Monitor() const { return FMonitor; }
  unsigned long Id() const { return FWindow; }
  TPresenter& Presenter() { return *FPresenter; }
  // The monitor moved or changed size: the window follows, with new (black) pixels when
  // the size changed.
  void Follow(const TDesktopMonitor& m);
  void Map();
  // The server lost what the window showed: push the image again.
  void Repush() { FImage->UpdateAll(); }
  // A fullscreen or maximized window covers the monitor: nothing is presented here.
  bool Covered() const { return FCovered; }
  // Uncovered since the last present: the next one must push the whole frame (the
  // pixels may hold frames that were never pushed). Answers and clears it.
  bool TakeUncovered() {
    const bool u = FUncovered;
    FUncovered = false;
    return u;
  }
  void SetCovered(bool on) {
    if (FCovered && !on) FUncovered = true;
    FCovered = on;
  }

private:
  Display* FDpy;
  TDesktopMonitor FMonitor;
  unsigned long FWindow = 0;
  unsigned long FRootPixmap = 0;
  std::unique_ptr<TShmImage> FImage;
  std::unique_ptr<TPresenter> FPresenter;
  std::string FProblem;
  bool FCovered = false, FUncovered = false;
};

class TX11Desktop {
public:
  TX11Desktop();
  ~TX11Desktop();
  TX11Desktop(const TX11Desktop&) = delete;
  TX11Desktop& operator=(const TX11Desktop&) = delete;

  // Opens the display and makes a window per monitor, unmapped; or, with rootPixmap or
  // where no window manager runs, takes the root's background (platform/uRootPixmap.h).
  // "" or the reason.
  std::string Open(const std::string& title, bool rootPixmap = false);
  bool DrawsOnRoot() const { return FRoot != nullptr; }
  // Maps the windows (below every other).
  void Show();
  // A window manager that follows the EWMH runs (_NET_SUPPORTING_WM_CHECK names a live
  // window): without one nothing keeps a desktop window below the others.
  bool WindowManagerRuns();

  size_t Count() const { return FWindows.size(); }
  TDesktopWindow& Window(size_t i) { return *FWindows[i]; }

  // What Dispatch saw: the set of windows or the size of one changed (the monitors
  // changed: what was shown must be presented whole again); which monitors are covered
  // changed (Window(i).Covered()).
  struct TChanges {
    bool Monitors = false;
    bool Coverage = false;
  };
  // Handles every pending X event.
  TChanges Dispatch();
  // Every monitor is covered.
  bool AllCovered() const;
  // Waits up to timeoutMs for an X event (or anything on the connection); true when one
  // may be there.
  bool Wait(int timeoutMs);
  int ConnectionFd() const;
  Display* Dpy() const { return FDpy; }

private:
  bool FollowMonitors();
  bool UpdateCoverage();

  Display* FDpy = nullptr;
  int FRandrEvent = -1;  // the RandR extension's first event code, -1 without it
  std::string FTitle;
  bool FShown = false;
  std::vector<std::unique_ptr<TDesktopWindow>> FWindows;
  std::unique_ptr<TCoverWatch> FCover;
  std::unique_ptr<TRootPixmap> FRoot;
  std::unique_ptr<TDesktopWindow> MakeWindow(const TDesktopMonitor& m);
};

}  // namespace lumi
