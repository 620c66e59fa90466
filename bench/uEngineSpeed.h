#pragma once
// EngineSpeedTest: the engine's self-contained speed test, one frame over an all-water
// mask with fixed wave sets, answering its milliseconds. It uses only the engine's public
// steps, so it lives with the benchmarks (anim_engine_bench runs it); the player never
// calls it.
//
// Contract. On the engine's thread, after InitRender. The eight wave sets are overwritten
// (Vertical, Perspective, not Horizontal, Remainder 360, Speed, Freq and Amp 10, Direction
// 1) and stay so; the project's mask is filled with blue (area 1) for the frame and
// restored afterwards, also when the frame throws. The mask tables still describe the
// all-blue mask: InitRender must run before the next real frame.
#include <cstdint>

#include "core/uBitmap32.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "engine/uWavePhase.h"
#include "project/uZQProject.h"

namespace lumi::bench {

inline uint32_t EngineSpeedTest(TAnimEngine& e) {
  TBitmap32& mask = e.Project()->Mask();
  TBitmap32 saved;
  saved.Assign(mask);
  for (TWaveParam* P : e.WaveParams()) {
    P->SetVertical(true);
    P->SetPerspective(true);
    P->SetHorizontal(false);
    P->SetRemainder(kTurn);
    P->SetSpeed(10);
    P->SetFreq(10);
    P->SetAmp(10);
    P->SetDirection(1);
  }
  const uint32_t start = GetTickCount();
  try {
    mask.Clear(0x000000FFu);
    e.RefreshMask();
    e.RefreshDistortion();
    e.RenderNext();
  } catch (...) {
    mask.Assign(saved);
    throw;
  }
  mask.Assign(saved);
  return GetTickCount() - start;
}

}  // namespace lumi::bench
