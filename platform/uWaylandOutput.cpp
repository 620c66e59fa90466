/*
 * Runs one output's wallpaper surface, from the output's properties to the frames shown on it.
 * Output events collect in pending fields that OnDone applies, while OnConfigure brings the
 * logical size; both lead to Replan, which sizes the buffers and reports a layout change. Drawing
 * goes in pairs: BeginFrame picks a free buffer and keeps its index in FDrawing, and Present
 * commits that buffer and asks for a frame callback. FPacer is told of presents, callbacks and
 * reconfigurations, and answers whether a frame is due or overdue.
 */
#include "platform/uWaylandOutput.h"

#include <algorithm>
#include <utility>

#include "platform/uWaylandProtocols.h"

namespace lumi {

void TWlOutput::OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                           const char*, int32_t transform) {
  auto* self = static_cast<TWlOutput*>(data);
  self->FPendingTransform = transform;
  // Before version 2 no done event groups the output's changes.
  if (self->FVersion < WL_OUTPUT_DONE_SINCE_VERSION) OnDone(data, nullptr);
}

void TWlOutput::OnMode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
  auto* self = static_cast<TWlOutput*>(data);
  // An output may list several modes; only the one in use counts.
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    self->FPendingModeW = w;
    self->FPendingModeH = h;
  }
  if (self->FVersion < WL_OUTPUT_DONE_SINCE_VERSION) OnDone(data, nullptr);
}

void TWlOutput::OnScale(void* data, wl_output*, int32_t factor) {
  // No call to OnDone is needed here, because the scale event came in the same protocol version as
  // done. The floor of 1 keeps a zero or negative factor out of the plan.
  static_cast<TWlOutput*>(data)->FPendingScale = std::max(1, factor);
}

void TWlOutput::OnName(void* data, wl_output*, const char* name) {
  auto* self = static_cast<TWlOutput*>(data);
  self->FName = name ? name : "";
  // The name from wl_output wins: once this is set, OnXdgName leaves FName alone, whichever event
  // comes first.
  self->FHasWlName = true;
}

void TWlOutput::OnDescription(void*, wl_output*, const char*) {}

void TWlOutput::OnXdgName(void* data, zxdg_output_v1*, const char* name) {
  auto* self = static_cast<TWlOutput*>(data);
  if (!self->FHasWlName && name) self->FName = name;
}

void TWlOutput::OnDone(void* data, wl_output*) {
  auto* self = static_cast<TWlOutput*>(data);
  const bool changed = self->FPendingScale != self->FScale || self->FPendingModeW != self->FModeW ||
                       self->FPendingModeH != self->FModeH || self->FPendingTransform != self->FTransform;
  self->FScale = self->FPendingScale;
  self->FModeW = self->FPendingModeW;
  self->FModeH = self->FPendingModeH;
  // Before the first configure there is no logical size to plan with; the values stored here are
  // used when OnConfigure calls Replan.
  self->FTransform = self->FPendingTransform;
  // A rescale without a new logical size brings no configure: the buffers follow here.
  if (changed && self->FConfigured) self->Replan();
}

void TWlOutput::OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t w, uint32_t h) {
  auto* self = static_cast<TWlOutput*>(data);
  // The acknowledgement has to precede the commit that answers this configure, which is the next
  // one Present makes.
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  self->FLogicalW = int(w);
  self->FLogicalH = int(h);
  self->FConfigured = true;
  // Called here as well as in Replan, which returns before its own call when the plan has not
  // changed.
  self->FPacer.Reconfigured();
  self->Replan();
}

void TWlOutput::OnClosed(void* data, zwlr_layer_surface_v1*) {
  // The output went away or was turned off; its global's removal usually follows.
  auto* self = static_cast<TWlOutput*>(data);
  // The object itself stays, with Ready false in Info, until the output's global is removed.
  self->DropSurface();
  if (self->FOnLayoutChange) self->FOnLayoutChange();
}

void TWlOutput::OnFrameDone(void* data, wl_callback* cb, uint32_t) {
  auto* self = static_cast<TWlOutput*>(data);
  wl_callback_destroy(cb);
  // A callback fires once and its proxy is gone now; clearing FFrame keeps Present and DropSurface
  // from destroying it again.
  if (self->FFrame == cb) self->FFrame = nullptr;
  self->FPacer.CallbackCame();
}

TWlOutput::TWlOutput(const TWlGlobals& globals, uint32_t id, wl_output* output, uint32_t version, uint32_t stallMs,
                     std::function<void()> onLayoutChange)
    : FG(globals), FId(id), FOutput(output), FVersion(version), FOnLayoutChange(std::move(onLayoutChange)),
      FPacer(stallMs) {
  static const wl_output_listener listener = {
      .geometry = OnGeometry,
      .mode = OnMode,
      .done = OnDone,
      .scale = OnScale,
      .name = OnName,
      .description = OnDescription,
  };
  // The listeners keep this pointer, so the object must not move in memory.
  wl_output_add_listener(FOutput, &listener, this);
  // From version 4 wl_output sends its own name, so the xdg output is needed only below that.
  if (FG.XdgOutputs && FVersion < WL_OUTPUT_NAME_SINCE_VERSION) {
    static const zxdg_output_v1_listener xdgListener = {
        .logical_position = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
        .logical_size = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
        .done = [](void*, zxdg_output_v1*) {},
        .name = OnXdgName,
        .description = [](void*, zxdg_output_v1*, const char*) {},
    };
    FXdgOutput = zxdg_output_manager_v1_get_xdg_output(FG.XdgOutputs, FOutput);
    zxdg_output_v1_add_listener(FXdgOutput, &xdgListener, this);
  }
}

TWlOutput::~TWlOutput() {
  // The surface goes before the output it was placed on.
  DropSurface();
  if (FXdgOutput) zxdg_output_v1_destroy(FXdgOutput);
  // Release tells the compositor that the client is done with the output; older versions have no
  // such request, and only the local proxy is destroyed.
  if (FVersion >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(FOutput);
  else
    wl_output_destroy(FOutput);
}

void TWlOutput::MakeSurface() {
  // Does nothing if there is a surface already or the needed globals are missing.
  if (FSurface || !FG.LayerShell || !FG.Compositor) return;
  FSurface = wl_compositor_create_surface(FG.Compositor);
  FLayer = zwlr_layer_shell_v1_get_layer_surface(FG.LayerShell, FSurface, FOutput, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                 "wallpaper");
  static const zwlr_layer_surface_v1_listener layerListener = {
      .configure = OnConfigure,
      .closed = OnClosed,
  };
  zwlr_layer_surface_v1_add_listener(FLayer, &layerListener, this);
  // Size 0 x 0 anchored to every edge: the compositor gives the whole output; -1 keeps
  // panels' reserved zones from pushing the wallpaper aside.
  zwlr_layer_surface_v1_set_size(FLayer, 0, 0);
  zwlr_layer_surface_v1_set_anchor(FLayer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                               ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_exclusive_zone(FLayer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(FLayer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // Clicks and touches go through to the desktop behind: an empty input region.
  wl_region* none = wl_compositor_create_region(FG.Compositor);
  wl_surface_set_input_region(FSurface, none);
  // The surface takes a copy of the region, so it can go at once.
  wl_region_destroy(none);
  // Made before any configure is handled, because Replan plans differently depending on whether a
  // viewport exists.
  if (FG.Viewporter) FViewport = wp_viewporter_get_viewport(FG.Viewporter, FSurface);
  // The first commit carries no buffer; the configure answers it.
  wl_surface_commit(FSurface);
}

// Can be called more than once, since each pointer is cleared after use. The viewport and the
// layer role go before the wl_surface they belong to.
void TWlOutput::DropSurface() {
  FBuffers.Release();
  if (FFrame) wl_callback_destroy(FFrame);
  FFrame = nullptr;
  if (FViewport) wp_viewport_destroy(FViewport);
  FViewport = nullptr;
  if (FLayer) zwlr_layer_surface_v1_destroy(FLayer);
  FLayer = nullptr;
  if (FSurface) wl_surface_destroy(FSurface);
  FSurface = nullptr;
  FConfigured = false;
  FPlan = TWlBufferPlan{};
  FPacer.Reconfigured();
  FDrawing = -1;
}

void TWlOutput::Replan() {
  if (!FSurface || FLogicalW <= 0 || FLogicalH <= 0) return;
  const TWlBufferPlan plan = PlanWlBuffer(FLogicalW, FLogicalH, FScale, FModeW, FModeH, FTransform, FViewport != nullptr);
  if (plan == FPlan && FBuffers.Made()) return;
  FPlan = plan;
  // The index referred to the old buffers; a Present for a frame begun before the change now does
  // nothing.
  FDrawing = -1;
  // On failure the plan is emptied, so that it does not describe buffers that were never made.
  if (!FBuffers.Make(FG.Shm, plan.Width, plan.Height)) FPlan = TWlBufferPlan{};
  if (FViewport) {
    wp_viewport_set_destination(FViewport, plan.LogicalWidth, plan.LogicalHeight);
  }
  // Scale, viewport destination and opaque region are pending state: they take effect at Present's
  // commit, together with the first buffer of the new size.
  wl_surface_set_buffer_scale(FSurface, plan.BufferScale);
  // Opaque: the compositor need draw nothing behind the wallpaper.
  wl_region* all = wl_compositor_create_region(FG.Compositor);
  wl_region_add(all, 0, 0, plan.LogicalWidth, plan.LogicalHeight);
  wl_surface_set_opaque_region(FSurface, all);
  wl_region_destroy(all);
  FPacer.Reconfigured();
  if (FOnLayoutChange) FOnLayoutChange();
}

TWaylandOutputInfo TWlOutput::Info(uint32_t nowMs) const {
  TWaylandOutputInfo i;
  i.Id = FId;
  i.Name = FName;
  i.Scale = FScale;
  i.Ready = FConfigured && FBuffers.Made();
  // The sizes stay 0 until there are buffers, so a caller cannot take an old size for a usable
  // one.
  if (i.Ready) {
    i.Width = FBuffers.Width();
    i.Height = FBuffers.Height();
    i.LogicalWidth = FPlan.LogicalWidth;
    i.LogicalHeight = FPlan.LogicalHeight;
  }
  i.Due = i.Ready && FPacer.Due(FBuffers.AnyFree());
  i.Stalled = i.Ready && FPacer.Stalled(nowMs);
  return i;
}

TWlFrame TWlOutput::BeginFrame() {
  TWlFrame f;
  if (!FConfigured || !FBuffers.Made() || FPacer.CallbackPending()) return f;
  bool fresh = false;
  FDrawing = FBuffers.Acquire(&fresh);
  // No buffer is free while the compositor still holds them; the empty frame tells the caller to
  // try later.
  if (FDrawing < 0) return f;
  f.Pixels = FBuffers.Pixels(FDrawing);
  f.Width = FBuffers.Width();
  f.Height = FBuffers.Height();
  f.StridePixels = FBuffers.StridePixels();
  f.Fresh = fresh;
  return f;
}

void TWlOutput::Present(const std::vector<TRect>& changed, uint32_t nowMs) {
  // Needs a BeginFrame that gave a buffer. FDrawing is reset at the end, so a second Present in a
  // row does nothing.
  if (FDrawing < 0 || !FSurface) return;
  const int w = FBuffers.Width(), h = FBuffers.Height();
  std::vector<TRect> clipped;
  clipped.reserve(changed.size());
  for (const TRect& r : changed) {
    // In a 1920 x 1080 buffer, {-10, 1000, 100, 1200} becomes {0, 1000, 100, 1080}, damage of 100
    // x 80 pixels. A rectangle wholly outside comes out empty or inverted and is dropped.
    TRect c{std::max(0, r.Left), std::max(0, r.Top), std::min(w, r.Right), std::min(h, r.Bottom)};
    if (c.Left < c.Right && c.Top < c.Bottom) clipped.push_back(c);
  }
  wl_surface_attach(FSurface, FBuffers.Buffer(FDrawing), 0, 0);
  for (const TRect& c : clipped) wl_surface_damage_buffer(FSurface, c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
  static const wl_callback_listener frameListener = {.done = OnFrameDone};
  // A callback still outstanding is given up, so only the newest one reports to FPacer.
  if (FFrame) wl_callback_destroy(FFrame);
  FFrame = wl_surface_frame(FSurface);
  wl_callback_add_listener(FFrame, &frameListener, this);
  // Attach, damage and the frame request are all pending until this commit, so they must come
  // before it.
  wl_surface_commit(FSurface);
  // The buffers get the same clipped rectangles that were sent as damage, so the two records
  // agree.
  FBuffers.Presented(FDrawing, clipped);
  FPacer.Presented(nowMs);
  FDrawing = -1;
}

}  // namespace lumi
