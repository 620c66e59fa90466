#pragma once
// TVirtualClock: plays a project on a virtual clock, so that its frames are repeatable
// (the tool's render, a test playing the player's frames, a video): the tick counter is
// the fake one (core/uTickClock.h) and the objects step on the rendering thread instead of
// threads of their own (the project's objects set unthreaded before the engine starts).
//
// In the player every object moves on a thread of its own, one step every 5 ms. Here,
// before each frame after the first, every playing object steps (frameMs div 5) times, in
// list order, with the clock moved 5 ms per step from the previous frame's tick; then the
// clock stands at the frame's tick. The first frame is the one the engine's start renders
// at the starting tick. One thread.
#include <cstdint>

#include "core/uTickClock.h"
#include "objects/uAnimObjects.h"
#include "project/uZQProject.h"

namespace lumi {

class TVirtualClock {
public:
  explicit TVirtualClock(uint32_t frameMs, uint32_t startTick = 0) : FFrameMs(frameMs), FTick(startTick) {}

  // Sets the fake tick to the starting tick; before the project loads.
  void Begin() { SetFakeTick(FTick); }
  // Before each frame after the first.
  void Advance(TProject& project) {
    for (uint32_t s = 1; s <= FFrameMs / 5; ++s) {
      SetFakeTick(FTick + 5 * s);
      project.Objects().Step();
    }
    FTick += FFrameMs;
    SetFakeTick(FTick);
  }
  uint32_t Tick() const { return FTick; }
  uint32_t FrameMs() const { return FFrameMs; }

private:
  uint32_t FFrameMs;
  uint32_t FTick;
};

}  // namespace lumi
