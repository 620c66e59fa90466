#pragma once
// The decisions of the Wayland wallpaper that need no connection, kept apart so they are
// tested on their own: the size of an output's buffers, when its next frame may be drawn
// and when it counts as stalled, and which outputs a fullscreen or maximized window
// covers. uWaylandDesktop feeds them the compositor's events; main thread only.
#include <cstdint>
#include <map>
#include <set>

namespace lumi {

// The buffer an output's surface gets. The compositor configures the surface in logical
// units; the buffer is made at the output's physical size so that nothing is scaled up.
// With wp_viewporter the buffer is the current mode (sides swapped for a quarter-turned
// output) shown at the logical size, which also covers fractional scales; without it the
// buffer is the logical size times the output's integer scale, declared by buffer_scale.
struct TWlBufferPlan {
  int Width = 0, Height = 0;  // the buffer, in pixels
  int BufferScale = 1;        // for wl_surface.set_buffer_scale (1 with a viewport)
  bool UseViewport = false;   // set the viewport's destination to the logical size
  int LogicalWidth = 0, LogicalHeight = 0;
  bool operator==(const TWlBufferPlan&) const = default;
};

// transform: wl_output's transform enum (1, 3, 5 and 7 turn by a quarter). modeWidth and
// modeHeight are 0 while the output's current mode is unknown.
TWlBufferPlan PlanWlBuffer(int logicalWidth, int logicalHeight, int scale, int modeWidth, int modeHeight,
                           int transform, bool haveViewporter);

// When an output may draw. A frame may be drawn when its surface is configured, a buffer
// is free and the frame callback of the last present has come (or none was asked); a
// callback that has not come within the stall limit means the compositor no longer
// repaints the surface (hidden, output off): the output is paused until it comes.
class TWlFramePacer {
public:
  explicit TWlFramePacer(uint32_t stallMs = 1000) : FStallMs(stallMs) {}
  void Presented(uint32_t nowMs) {
    FCallbackPending = true;
    FSince = nowMs;
  }
  void CallbackCame() { FCallbackPending = false; }
  // A new configure wants a commit whatever the callback does.
  void Reconfigured() { FCallbackPending = false; }
  bool Due(bool bufferFree) const { return bufferFree && !FCallbackPending; }
  bool Stalled(uint32_t nowMs) const { return FCallbackPending && nowMs - FSince >= FStallMs; }
  bool CallbackPending() const { return FCallbackPending; }

private:
  uint32_t FStallMs;
  bool FCallbackPending = false;
  uint32_t FSince = 0;
};

// Which outputs are covered, from the foreign-toplevel events: a window covers the
// outputs it shows on while it is fullscreen or maximized and not minimized. Changes to a
// window count from its done event on, as the protocol groups them. Windows and outputs
// are named by opaque keys (the protocol objects, the outputs' registry names).
class TToplevelCover {
public:
  using TWindow = const void*;
  void Opened(TWindow w) { FPending[w]; }
  void EnteredOutput(TWindow w, uint32_t output) { FPending[w].Outputs.insert(output); }
  void LeftOutput(TWindow w, uint32_t output) { FPending[w].Outputs.erase(output); }
  void States(TWindow w, bool fullscreen, bool maximized, bool minimized);
  void Done(TWindow w);
  void Closed(TWindow w);
  // An output that went away is forgotten by every window.
  void OutputGone(uint32_t output);
  bool Covered(uint32_t output) const;

private:
  struct TState {
    std::set<uint32_t> Outputs;
    bool Fullscreen = false, Maximized = false, Minimized = false;
  };
  std::map<TWindow, TState> FPending, FCurrent;
};

}  // namespace lumi
