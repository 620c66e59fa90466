/*
 * Works out the size of an output's buffer and keeps a pending and a current state for each
 * toplevel, so that changes count only once the done event copies them over. Covered reads the
 * current states alone, while a closed window or a lost output is erased from both maps.
 */
#include "platform/uWaylandOutputState.h"

namespace lumi {

TWlBufferPlan PlanWlBuffer(int logicalWidth, int logicalHeight, int scale, int modeWidth, int modeHeight,
                           int transform, bool haveViewporter) {
  TWlBufferPlan p;
  p.LogicalWidth = logicalWidth;
  p.LogicalHeight = logicalHeight;
  if (scale < 1) scale = 1;
  if (haveViewporter && modeWidth > 0 && modeHeight > 0) {
    // A 1920x1080 mode with transform 1 gives a 1080x1920 buffer; transform 2 leaves it at
    // 1920x1080.
    const bool quarter = (transform & 1) != 0;
    p.Width = quarter ? modeHeight : modeWidth;
    p.Height = quarter ? modeWidth : modeHeight;
    p.UseViewport = true;
    return p;
  }
  p.Width = logicalWidth * scale;
  p.Height = logicalHeight * scale;
  p.BufferScale = scale;
  return p;
}

void TToplevelCover::States(TWindow w, bool fullscreen, bool maximized, bool minimized) {
  TState& s = FPending[w];
  s.Fullscreen = fullscreen;
  s.Maximized = maximized;
  s.Minimized = minimized;
}

void TToplevelCover::Done(TWindow w) {
  auto it = FPending.find(w);
  // Copied, not moved: a later event that touches one field still finds the others in the pending
  // state.
  if (it != FPending.end()) FCurrent[w] = it->second;
}

void TToplevelCover::Closed(TWindow w) {
  FPending.erase(w);
  FCurrent.erase(w);
}

void TToplevelCover::OutputGone(uint32_t output) {
  for (auto& [w, s] : FPending) s.Outputs.erase(output);
  for (auto& [w, s] : FCurrent) s.Outputs.erase(output);
}

bool TToplevelCover::Covered(uint32_t output) const {
  for (const auto& [w, s] : FCurrent)
    if ((s.Fullscreen || s.Maximized) && !s.Minimized && s.Outputs.count(output)) return true;
  return false;
}

}  // namespace lumi
