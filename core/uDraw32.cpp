/*
 * Blends horizontal runs and anti-aliased lines into a bitmap, clipping the range of steps before
 * the loops so that parts outside cost no iterations.
 */
#include "core/uDraw32.h"

#include <algorithm>
#include <cstdlib>

namespace lumi {

void BlendHLine(TBitmap32& bmp, int x1, int x2, int y, TColor32 c) {
  // As unsigned, a negative y becomes huge, so one comparison covers both edges.
  if (static_cast<unsigned>(y) >= static_cast<unsigned>(bmp.Height())) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, bmp.Width() - 1);
  TColor32* row = bmp.ScanLine(y);
  for (int x = x1; x <= x2; ++x) row[x] = BlendOver(c, row[x]);
}

namespace {

// Steps i in [0, n) whose major coordinate m0 + i * s lies in [0, size).
void ClipSteps(int64_t m0, int s, int64_t n, int64_t size, int& lo, int& hi) {
  // For m0 = -3, s = 1, n = 10 and size = 5 the steps are 3 to 7, which land on 0 to 4. A line
  // wholly outside gives hi <= lo, and the caller's loop does not run.
  const int64_t l = s > 0 ? std::max<int64_t>(0, -m0) : std::max<int64_t>(0, m0 - (size - 1));
  const int64_t h = s > 0 ? std::min(n, size - m0) : std::min(n, m0 + 1);
  lo = static_cast<int>(std::min<int64_t>(l, INT32_MAX));
  hi = static_cast<int>(std::max<int64_t>(std::min<int64_t>(h, INT32_MAX), 0));
}

}  // namespace

void LineAA(TBitmap32& bmp, int x1, int y1, int x2, int y2, TColor32 c) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  if (dx == 0 && dy == 0) return;
  const uint32_t a = c >> 24;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t n64 = xMajor ? std::llabs(dx) : std::llabs(dy);
  const int s = (xMajor ? dx : dy) > 0 ? 1 : -1;
  // The minor coordinate in 16.16 fixed point, starting on the first pixel's centre.
  const int64_t slope = ((xMajor ? dy : dx) * 65536) / n64;
  const int m0 = xMajor ? x1 : y1, minor0 = xMajor ? y1 : x1;
  const int W = bmp.Width(), H = bmp.Height();
  int lo, hi;
  ClipSteps(m0, s, n64, xMajor ? W : H, lo, hi);
  const unsigned minorSize = static_cast<unsigned>(xMajor ? H : W);
  for (int i = lo; i < hi; ++i) {
    const int64_t f = (int64_t{minor0} << 16) + slope * i;
    // The shift rounds down below zero too: a position of -0.5 gives p = -1 and w1 = 128, so pixel
    // 0 still gets its share. The minor coordinate therefore needs a check per pixel, while
    // ClipSteps already bounds m.
    const int p = static_cast<int>(f >> 16);
    const uint32_t w1 = static_cast<uint32_t>((f >> 8) & 0xFF);  // share of pixel p + 1
    const int m = m0 + i * s;
    const TColor32 c0 = WithAlpha(c, MulAlpha(a, 255 - w1)), c1 = WithAlpha(c, MulAlpha(a, w1));
    if (xMajor) {
      if (static_cast<unsigned>(p) < minorSize) bmp.ScanLine(p)[m] = BlendOver(c0, bmp.ScanLine(p)[m]);
      if (w1 != 0 && static_cast<unsigned>(p + 1) < minorSize)
        bmp.ScanLine(p + 1)[m] = BlendOver(c1, bmp.ScanLine(p + 1)[m]);
    } else {
      TColor32* row = bmp.ScanLine(m);
      if (static_cast<unsigned>(p) < minorSize) row[p] = BlendOver(c0, row[p]);
      if (w1 != 0 && static_cast<unsigned>(p + 1) < minorSize) row[p + 1] = BlendOver(c1, row[p + 1]);
    }
  }
}

}  // namespace lumi
