#pragma once
// One output of the Wayland wallpaper: its wl_output (and xdg_output) state, its
// background layer surface and its pair of buffers, its frame callback. Made and driven by
// TWaylandDesktop (uWaylandDesktop.h) on the main thread, from the connection's events.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/uTypes.h"
#include "platform/uShmBuffers.h"
#include "platform/uWaylandDesktop.h"
#include "platform/uWaylandOutputState.h"

struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct wl_callback;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct wp_viewporter;
struct wp_viewport;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace lumi {

// The globals every output's surface is made with; null where not offered.
struct TWlGlobals {
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  zwlr_layer_shell_v1* LayerShell = nullptr;
  wp_viewporter* Viewporter = nullptr;
  zxdg_output_manager_v1* XdgOutputs = nullptr;
};

class TWlOutput {
public:
  // output: bound by the caller at the version given. onLayoutChange runs (from an event)
  // when the output's buffer size, scale or readiness changes.
  TWlOutput(const TWlGlobals& globals, uint32_t id, wl_output* output, uint32_t version, uint32_t stallMs,
            std::function<void()> onLayoutChange);
  ~TWlOutput();
  TWlOutput(const TWlOutput&) = delete;
  TWlOutput& operator=(const TWlOutput&) = delete;

  uint32_t Id() const { return FId; }
  wl_output* Output() const { return FOutput; }
  // The layer surface, once the globals are all known (the first roundtrip).
  void MakeSurface();
  TWaylandOutputInfo Info(uint32_t nowMs) const;
  TWlFrame BeginFrame();
  void Present(const std::vector<TRect>& changed, uint32_t nowMs);

private:
  static void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t);
  static void OnMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t);
  static void OnDone(void*, wl_output*);
  static void OnScale(void*, wl_output*, int32_t);
  static void OnName(void*, wl_output*, const char*);
  static void OnDescription(void*, wl_output*, const char*);
  static void OnXdgName(void*, zxdg_output_v1*, const char*);
  static void OnConfigure(void*, zwlr_layer_surface_v1*, uint32_t, uint32_t, uint32_t);
  static void OnClosed(void*, zwlr_layer_surface_v1*);
  static void OnFrameDone(void*, wl_callback*, uint32_t);

  void DropSurface();
  // After a configure or an output change: buffers at the planned size.
  void Replan();

  TWlGlobals FG;
  uint32_t FId;
  wl_output* FOutput;
  uint32_t FVersion;
  std::function<void()> FOnLayoutChange;
  zxdg_output_v1* FXdgOutput = nullptr;
  std::string FName;
  bool FHasWlName = false;  // wl_output 4 names it; xdg_output's name is the fallback
  int FScale = 1, FPendingScale = 1;
  int FModeW = 0, FModeH = 0, FPendingModeW = 0, FPendingModeH = 0;
  int FTransform = 0, FPendingTransform = 0;

  wl_surface* FSurface = nullptr;
  zwlr_layer_surface_v1* FLayer = nullptr;
  wp_viewport* FViewport = nullptr;
  wl_callback* FFrame = nullptr;
  bool FConfigured = false;
  int FLogicalW = 0, FLogicalH = 0;
  TWlBufferPlan FPlan;
  TShmBuffers FBuffers;
  TWlFramePacer FPacer;
  int FDrawing = -1;  // the buffer BeginFrame handed out
};

}  // namespace lumi
