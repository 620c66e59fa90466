#include "engine/uObjectBlend.h"

#include <algorithm>

#include "core/uPixelBlend.h"

namespace lumi {
namespace {

// Direct: one source pixel per frame pixel (the object at its own size), read in order;
// otherwise the source column of every frame column comes from `cols`.
template <bool SkipKey, bool PixelAlpha, bool Direct>
void BlendRow(TColor32* dst, const TColor32* srow, const uint8_t* arow, const int32_t* cols, int n,
              uint32_t master, TColor32 key) {
  for (int i = 0; i < n; ++i) {
    const int sx = Direct ? i : cols[i];
    const TColor32 F = srow[sx];
    const uint32_t a = PixelAlpha ? Div255(arow[sx] * master) : master;
    const TColor32 blended = BlendPixel(F, dst[i], a);
    dst[i] = (SkipKey && F == key) ? dst[i] : blended;
  }
}

template <bool SkipKey, bool PixelAlpha>
void DrawRows(TBitmap32& frame, const TObjectSource& s, int32_t L, int32_t T, int32_t R, int32_t B, int x0, int x1,
              int y0, int y1, const int32_t* cols) {
  const int sw = s.Bmp->Width(), sh = s.Bmp->Height();
  const bool direct = R - L == sw && B - T == sh;
  const int64_t h = int64_t{B} - T;
  for (int y = y0; y < y1; ++y) {
    const int sy = direct ? y - T : static_cast<int>(((2 * (int64_t{y} - T) + 1) * sh) / (2 * h));
    const TColor32* srow = s.Bmp->ScanLine(sy);
    const uint8_t* arow = PixelAlpha ? s.Alpha + static_cast<size_t>(sy) * sw : nullptr;
    TColor32* dst = frame.ScanLine(y) + x0;
    if (direct)
      BlendRow<SkipKey, PixelAlpha, true>(dst, srow + (x0 - L), PixelAlpha ? arow + (x0 - L) : nullptr, nullptr,
                                          x1 - x0, s.Master, s.Key);
    else
      BlendRow<SkipKey, PixelAlpha, false>(dst, srow, arow, cols, x1 - x0, s.Master, s.Key);
  }
}

}  // namespace

void DrawObjectPixels(TBitmap32& frame, const TObjectSource& s, int32_t L, int32_t T, int32_t R, int32_t B,
                      std::vector<int32_t>& cols) {
  if (!s.Bmp || s.Bmp->Empty() || R <= L || B <= T) return;
  // Clipped, not shifted: the rectangle keeps its place and loses what lies outside.
  const int x0 = std::max<int32_t>(L, 0), x1 = std::min<int32_t>(R, frame.Width());
  const int y0 = std::max<int32_t>(T, 0), y1 = std::min<int32_t>(B, frame.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const int sw = s.Bmp->Width();
  const int64_t w = int64_t{R} - L;
  if (cols.size() < static_cast<size_t>(x1 - x0)) cols.resize(static_cast<size_t>(x1 - x0));
  // The source pixel under the centre of each frame pixel.
  for (int x = x0; x < x1; ++x) cols[static_cast<size_t>(x - x0)] = static_cast<int32_t>(((2 * (int64_t{x} - L) + 1) * sw) / (2 * w));
  const uint32_t master = std::min<uint32_t>(s.Master, 255);
  TObjectSource c = s;
  c.Master = master;
  if (s.SkipKey) {
    if (s.Alpha) DrawRows<true, true>(frame, c, L, T, R, B, x0, x1, y0, y1, cols.data());
    else DrawRows<true, false>(frame, c, L, T, R, B, x0, x1, y0, y1, cols.data());
  } else {
    if (s.Alpha) DrawRows<false, true>(frame, c, L, T, R, B, x0, x1, y0, y1, cols.data());
    else DrawRows<false, false>(frame, c, L, T, R, B, x0, x1, y0, y1, cols.data());
  }
}

void MirrorInto(const TBitmap32& src, TBitmap32& dst) {
  if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst.SetSize(src.Width(), src.Height());
  const int w = src.Width();
  for (int y = 0; y < src.Height(); ++y) std::reverse_copy(src.ScanLine(y), src.ScanLine(y) + w, dst.ScanLine(y));
}

}  // namespace lumi
