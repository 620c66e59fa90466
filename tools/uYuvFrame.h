#pragma once
// Converts frames of 0xAARRGGBB pixels (core/uBitmap32.h) into the 8-bit 4:2:0 planes
// that H.264 and VP9 encode: BT.709 colours in limited range (Y 16..235, Cb and Cr
// 16..240, alpha ignored), each chroma sample made from the mean of its 2 x 2 pixels.
//
// Contract. Plain functions over memory the caller owns; any thread. The planes cover
// Width x Height, both even and at most the frame's size (a video of an odd frame leaves
// its last column or row out). Only the 2 x 2 blocks that meet `area` are written, so
// planes kept from one frame to the next follow a frame by converting only the
// rectangles that changed in it (engine/uAnimEngine.h, ChangedRects).
#include <cstdint>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi::tool {

struct TYuvPlanes {
  uint8_t* Y = nullptr;
  uint8_t* U = nullptr;
  uint8_t* V = nullptr;
  int StrideY = 0, StrideU = 0, StrideV = 0;
  int Width = 0, Height = 0;
};

// Writes the blocks of `area` (clipped to the planes, widened to whole 2 x 2 blocks).
void ConvertToYuv420(const TBitmap32& frame, const TRect& area, const TYuvPlanes& out);

// The whole of the planes.
inline void ConvertToYuv420(const TBitmap32& frame, const TYuvPlanes& out) {
  ConvertToYuv420(frame, TRect{0, 0, out.Width, out.Height}, out);
}

}  // namespace lumi::tool
