#pragma once
// Small blended drawing on 32-bit bitmaps for the effects that draw many tiny shapes per
// frame (rain streaks, snow flakes, clock ticks), where a cairo call per shape costs more
// than its pixels. Everything blends source-over with the colour's own alpha (its top
// byte) and clips to the bitmap.
//
// The alpha byte of the target is composed like a colour channel whose source value is
// 255, so the same routines serve opaque frames (whose alpha byte nothing shows) and
// transparent premultiplied layers.
#include <cstdint>

#include "core/uBitmap32.h"

namespace lumi {

// The colour c (0xAARRGGBB, not premultiplied) over the pixel d.
inline TColor32 BlendOver(TColor32 c, TColor32 d) {
  const uint32_t a = c >> 24, na = 255 - a;
  const uint32_t s = c | 0xFF000000u;
  uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * na + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// a * w / 255, rounded: an alpha weighted by a coverage.
inline uint32_t MulAlpha(uint32_t a, uint32_t w) {
  const uint32_t t = a * w + 128;
  return (t + (t >> 8)) >> 8;
}

inline TColor32 WithAlpha(TColor32 c, uint32_t alpha) { return (c & 0x00FFFFFFu) | (alpha << 24); }

// One pixel; nothing outside the bitmap.
inline void BlendPixel(TBitmap32& bmp, int x, int y, TColor32 c) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(bmp.Width()) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(bmp.Height()))
    return;
  TColor32& d = bmp.ScanLine(y)[x];
  d = BlendOver(c, d);
}

// The pixels x1..x2 of row y, both ends included.
void BlendHLine(TBitmap32& bmp, int x1, int x2, int y, TColor32 c);

// An anti-aliased line from (x1, y1) to (x2, y2) that leaves out its end point: one pixel
// pair per step along the longer axis, the pair's weights splitting the exact position
// between the two pixels it falls between. A line of length 0 draws nothing.
void LineAA(TBitmap32& bmp, int x1, int y1, int x2, int y2, TColor32 c);

}  // namespace lumi
