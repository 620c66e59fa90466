#pragma once
// TOverlay: one effect drawn over the water frame (the objects, the weather, the clock).
// The engine owns one of each and draws them in that order onto the composed frame.
//
// Contract. Everything runs on the engine's thread (the window's idle loop, the settings
// preview's timer, or the offline renderer); an overlay that reads state other threads
// write (an object's motion) reads it through std::atomic values. An overlay keeps no
// reference to the engine: what it needs comes in TOverlayInputs, which the engine fills
// from its own state for every call.
//   Init(in, width, height)  InitRender, once the frame has its size and before the
//                         first frame; again at every later InitRender (a new size, a new
//                         project). Frames of that size follow until the next Init.
//   Active(in)            any time; asked every frame and by GetRenderResult. When no
//                         overlay is active the engine presents the water frame itself
//                         and calls none of the three below, so Active must not depend on
//                         them.
// Every frame RenderNext composes, after the water pass, the active overlays are called in
// three rounds, each in drawing order:
//   Prepare(in, elapsed)  fixes what this frame shows: the weather moves its drops and
//                         flakes, the objects' places, pictures and alphas (which their
//                         motion threads keep changing) are read once, the clock finds its
//                         corner. elapsedMs is the time since the previous frame. Reads and
//                         writes no frame.
//   Damage(rects)         right after Prepare: adds every rectangle of the frame that the
//                         coming Draw may change (a rectangle larger than what is drawn is
//                         fine, one too small is a fault: the engine saves the water frame
//                         under these before any Draw and puts only these back at the start
//                         of the next frame, and the present pushes only what changed).
//   TakeCleanRows(clean, in)  after every Damage, offered to the first active overlay
//                         only (nothing is drawn between it and the water frame): clean
//                         has one entry per frame row, the row's clean pixels (what the
//                         frame holds there without overlays: the picture) or null. An
//                         overlay that takes them answers true and its Draw copies the
//                         clean pixels under the span of each row it takes (Taken(y))
//                         just before laying itself over, so the engine leaves those
//                         spans as they are instead of putting the picture back first.
//                         The clean rows stay valid through Draw. By default nothing is
//                         taken.
//   Draw(frame, in)       once every active overlay has prepared and reported: draws
//                         exactly what Prepare fixed into frame (the water frame, then the
//                         earlier overlays); allocates nothing.
#include <cstdint>

#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi {

class TProject;
class TAnimObjects;

// The engine's state an overlay may read, as it stands at the call.
struct TOverlayInputs {
  TProject* Project = nullptr;        // the weather's values; null before a project
  TAnimObjects* Objects = nullptr;    // the project's objects
  bool ObjectEnabled = true;          // objects are drawn
  bool WeatherActive = false;         // rain or snow is switched on
  bool ShowClock = false;
  bool UseTimer = true;               // effects move by elapsed time, else by frames
  bool SeamlessMode = false;
  int32_t MasterSpeed = 100;
};

class TOverlay {
public:
  virtual ~TOverlay() = default;
  virtual void Init(const TOverlayInputs& in, int32_t width, int32_t height) = 0;
  // Whether the overlay belongs to the frame; one active overlay makes the engine compose.
  virtual bool Active(const TOverlayInputs& in) const = 0;
  virtual void Prepare(const TOverlayInputs& in, uint32_t elapsedMs) = 0;
  virtual void Damage(std::vector<TRect>& rects) const = 0;
  virtual bool TakeCleanRows(const std::vector<const TColor32*>& /*clean*/, const TOverlayInputs& /*in*/) {
    return false;
  }
  // Row y's span the overlay took (empty: none), from TakeCleanRows until the next Prepare.
  virtual TColumnSpan Taken(int32_t /*y*/) const { return {}; }
  virtual void Draw(TBitmap32& frame, const TOverlayInputs& in) = 0;
};

}  // namespace lumi
