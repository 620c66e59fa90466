#pragma once
// The hot loop of the object overlay: one object's bitmap laid over the frame, stretched
// into a rectangle by the nearest pixel (the fast, low-quality resampling), clipped to the
// frame, each pixel combined by the object's rule:
//   skipped when SkipKey and the source pixel equals Key exactly;
//   else blended with weight a: the master alpha, or, when the object brings one, its
//   per-pixel alpha times the master alpha div 255.
// Called on the engine's thread; allocates nothing once `cols` holds a frame row.
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"

namespace lumi {

struct TObjectSource {
  const TBitmap32* Bmp = nullptr;
  const uint8_t* Alpha = nullptr;  // Bmp's layout; null: the master alpha alone
  uint32_t Master = 255;
  TColor32 Key = 0;
  bool SkipKey = false;
};

// The rectangle is [L, R) x [T, B) in frame pixels; an empty one draws nothing.
void DrawObjectPixels(TBitmap32& frame, const TObjectSource& src, int32_t L, int32_t T, int32_t R, int32_t B,
                      std::vector<int32_t>& cols);

// dst (same size as src) := src mirrored left to right.
void MirrorInto(const TBitmap32& src, TBitmap32& dst);

}  // namespace lumi
