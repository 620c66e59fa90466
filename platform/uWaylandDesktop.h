#pragma once
// The wallpaper's surfaces on a Wayland desktop: one layer-shell surface per output on
// the background layer (anchored to every edge, exclusive zone -1, no keyboard focus, an
// empty input region, opaque), each with two wl_shm buffers the caller draws into in
// place. Outputs added, removed, resized or rescaled while playing are followed; a buffer
// is always at the output's physical size.
//
// Who calls what: the wallpaper's play loop, on the main thread only. Open once; then,
// each turn of the loop, PrepareWait, poll Fd() for reading together with the loop's own
// descriptors (no timeout needed when nothing is due: every change that matters, a frame
// callback, a new output, a window going fullscreen, arrives on the descriptor), then
// AfterWait. Outputs() tells which outputs may draw; for each that is due, BeginFrame gives
// the free buffer's pixels (already holding the last presented frame), the caller writes
// what changed and calls Present with those rectangles. TakeLayoutChange says when outputs
// came, went or changed size, so the caller makes or drops its play targets.
//
// One wake-up a frame: while anything plays, the loop may sleep to its next frame without
// watching Fd() and read what came on waking (Wait(0)), after sending its presents
// (Wait(0) again); a frame callback then costs no wake-up of its own. While nothing plays
// it waits on Fd() alone, with no timeout (tests/platform/wl_wallpaper_probe.cpp).
//
// Pausing signals: an output whose frame callback has not come within the stall limit is
// Stalled (the compositor no longer repaints it: hidden or off); one with a fullscreen or
// maximized window on it is Covered (where the compositor offers the foreign-toplevel
// protocol). The caller stops drawing such an output; the callback's arrival or the
// window's change wakes the descriptor again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/uTypes.h"

namespace lumi {

// Why no Wayland wallpaper could be had.
enum class TWaylandLack {
  None,
  NoCompositor,  // WAYLAND_DISPLAY unset, or nothing answers there
  NoLayerShell,  // the compositor offers no zwlr_layer_shell_v1
  NoBasics,      // no wl_compositor (version 4) or wl_shm
};

// The message for a compositor without layer shell: names the protocol and what to do.
// x11Display: DISPLAY is set (an XWayland server), so the X11 wallpaper is the way out.
std::string NoLayerShellMessage(bool x11Display);

// Where --wallpaper plays, once TWaylandDesktop::Open has answered (or was not tried,
// WAYLAND_DISPLAY being unset: lack NoCompositor). A compositor with layer shell gets the
// Wayland surfaces; any other, or none, the X11 desktop window when DISPLAY is set (GNOME
// runs XWayland); with neither, wrNone: the caller prints Open's message and exits 2.
enum class TWallpaperRoute { wrWayland, wrX11, wrNone };
TWallpaperRoute ChooseWallpaperRoute(TWaylandLack lack, bool x11Display);

using TWlOutputId = uint32_t;  // the output's registry name, stable while it lives

struct TWaylandOutputInfo {
  TWlOutputId Id = 0;
  std::string Name;          // "HEADLESS-1", "DP-2"; empty until the compositor says
  int Scale = 1;             // wl_output's integer scale
  int Width = 0, Height = 0;  // the buffer, in physical pixels (0 until configured)
  int LogicalWidth = 0, LogicalHeight = 0;
  bool Ready = false;    // configured, with buffers: it can draw
  bool Due = false;      // a buffer is free and the compositor wants a frame
  bool Stalled = false;  // the last frame callback is overdue
  bool Covered = false;  // a fullscreen or maximized window shows on it
};

// The free buffer of an output, 32-bit XRGB8888 (0x00RRGGBB, the alpha byte ignored).
struct TWlFrame {
  uint32_t* Pixels = nullptr;  // null: nothing to draw into now
  int Width = 0, Height = 0;
  int StridePixels = 0;  // pixels from one row to the next
  // The buffers are new (first frame, new size): the caller draws and presents all of it.
  bool Fresh = false;
};

class TWaylandDesktop {
public:
  // Connects to $WAYLAND_DISPLAY and makes a surface for every output. Null on failure,
  // with lack and message saying why. stallMs: how long a frame callback may take before
  // the output counts as stalled.
  static std::unique_ptr<TWaylandDesktop> Open(TWaylandLack& lack, std::string& message, uint32_t stallMs = 1000);
  ~TWaylandDesktop();
  TWaylandDesktop(const TWaylandDesktop&) = delete;
  TWaylandDesktop& operator=(const TWaylandDesktop&) = delete;

  int Fd() const;
  // Before waiting on Fd(): handles what is already read and sends what is queued. False
  // when the connection is gone (the compositor quit or refused us; Error() says why).
  bool PrepareWait();
  // After the wait: readable says whether poll reported Fd() readable. Reads and handles
  // the events. False when the connection is gone.
  bool AfterWait(bool readable);
  // PrepareWait, poll Fd() up to timeoutMs (-1: no limit; 0: only what is there),
  // AfterWait: for a loop that waits on nothing else. A signal ends the wait early.
  bool Wait(int timeoutMs);
  const std::string& Error() const { return FError; }

  // nowMs: the caller's tick clock (GetTickCount), for the stall limit.
  std::vector<TWaylandOutputInfo> Outputs(uint32_t nowMs) const;
  // True once after outputs came, went, or changed size or scale.
  bool TakeLayoutChange();
  TWlFrame BeginFrame(TWlOutputId id);
  // Attaches the buffer BeginFrame gave, damages only changed (buffer pixels, clipped
  // here), asks for a frame callback and commits.
  void Present(TWlOutputId id, const std::vector<TRect>& changed, uint32_t nowMs);

  bool HasViewporter() const;
  bool HasToplevelInfo() const;  // the foreign-toplevel protocol is offered

  struct TImpl;

private:
  explicit TWaylandDesktop(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
  std::string FError;
};

}  // namespace lumi
