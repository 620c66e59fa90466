#include "engine/uObjectBlend.h"

#include <algorithm>

#include "core/uPixelBlend.h"
#include "engine/uColumnKernels.h"

namespace lumi {
namespace {

template <bool SkipKey, bool PixelAlpha>
void PlainRow(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n, uint32_t master, TColor32 key) {
  for (int i = 0; i < n; ++i) {
    const TColor32 F = src[i];
    const uint32_t a = PixelAlpha ? Div255(alpha[i] * master) : master;
    const TColor32 blended = BlendPixel(F, dst[i], a);
    dst[i] = (SkipKey && F == key) ? dst[i] : blended;
  }
}

// The source pixel under the centre of each drawn frame column, for columns off..off+n-1
// of a rectangle w wide.
const int32_t* ColumnTable(TBlendScratch& s, int sw, int64_t w, int64_t off, int n) {
  if (s.ColsSw == sw && s.ColsW == w && s.ColsOff == off && s.ColsN == n) return s.Cols.data();
  if (s.Cols.size() < static_cast<size_t>(n)) s.Cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s.Cols[static_cast<size_t>(i)] = static_cast<int32_t>(((2 * (i + off) + 1) * sw) / (2 * w));
  s.ColsSw = sw;
  s.ColsW = w;
  s.ColsOff = off;
  s.ColsN = n;
  return s.Cols.data();
}

}  // namespace

void BlendRowPlain(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n, uint32_t master, TColor32 key,
                   bool skipKey) {
  if (skipKey) {
    if (alpha) PlainRow<true, true>(dst, src, alpha, n, master, key);
    else PlainRow<true, false>(dst, src, alpha, n, master, key);
  } else {
    if (alpha) PlainRow<false, true>(dst, src, alpha, n, master, key);
    else PlainRow<false, false>(dst, src, alpha, n, master, key);
  }
}

void DrawObjectPixels(TBitmap32& frame, const TObjectSource& s, int32_t L, int32_t T, int32_t R, int32_t B,
                      TBlendScratch& scratch, TBlendKernel kernel) {
  if (!s.Bmp || s.Bmp->Empty() || R <= L || B <= T) return;
  // Clipped, not shifted: the rectangle keeps its place and loses what lies outside.
  const int x0 = std::max<int32_t>(L, 0), x1 = std::min<int32_t>(R, frame.Width());
  const int y0 = std::max<int32_t>(T, 0), y1 = std::min<int32_t>(B, frame.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const int tier = std::min(kernel == bkPlain ? 0 : kernel == bkAvx2 ? 1 : 2, ProcessorKernels());
  const bool avx2 = tier == 1;
  const TBlendRowFn row = avx2 ? BlendRowAvx2 : BlendRowPlain;
  const uint32_t master = std::min<uint32_t>(s.Master, 255);
  const int sw = s.Bmp->Width(), sh = s.Bmp->Height(), n = x1 - x0;
  // In 64 bits: a rectangle may reach from near INT_MIN to INT_MAX.
  const int64_t w = int64_t{R} - L, h = int64_t{B} - T;
  const bool direct = w == sw && h == sh;
  const int32_t* cols = direct ? nullptr : ColumnTable(scratch, sw, w, int64_t{x0} - L, n);
  // The AVX-512 kernel gathers the source columns itself: no stretched row.
  const bool gathers = tier == 2;
  if (!direct && !gathers && scratch.Row.size() < static_cast<size_t>(n)) {
    scratch.Row.resize(static_cast<size_t>(n));
    scratch.AlphaRow.resize(static_cast<size_t>(n));
  }
  int stretched = -1;  // the source row now in scratch.Row
  for (int y = y0; y < y1; ++y) {
    TColor32* dst = frame.ScanLine(y) + x0;
    // A short run per frame row, rows far apart: the processor does not guess the next
    // row, so its cache lines are asked for while this row is blended.
    if (y + 1 < y1)
      for (int i = 0; i < n; i += 16) __builtin_prefetch(dst + frame.Width() + i, 1);
    // The source row under the centre of the frame row.
    const int sy = direct ? y - T : static_cast<int>(((2 * (int64_t{y} - T) + 1) * sh) / (2 * h));
    const int sx = direct ? x0 - L : 0;
    const TColor32* srow = s.Bmp->ScanLine(sy) + sx;
    const uint8_t* arow = s.Alpha ? s.Alpha + static_cast<size_t>(sy) * sw + sx : nullptr;
    if (gathers) {
      ObjectRowAvx512(dst, srow, arow, cols, n, sw, master, s.Key, s.SkipKey);
    } else if (direct) {
      row(dst, srow, arow, n, master, s.Key, s.SkipKey);
    } else {
      // Rows drawn taller than the source repeat, so one stretched row serves all of them.
      if (sy != stretched) {
        if (avx2) StretchRowAvx2(scratch.Row.data(), srow, cols, n, sw);
        else
          for (int i = 0; i < n; ++i) scratch.Row[static_cast<size_t>(i)] = srow[cols[i]];
        if (arow)
          for (int i = 0; i < n; ++i) scratch.AlphaRow[static_cast<size_t>(i)] = arow[cols[i]];
        stretched = sy;
      }
      row(dst, scratch.Row.data(), arow ? scratch.AlphaRow.data() : nullptr, n, master, s.Key, s.SkipKey);
    }
  }
}

void MirrorInto(const TBitmap32& src, TBitmap32& dst) {
  if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst.SetSize(src.Width(), src.Height());
  const int w = src.Width();
  for (int y = 0; y < src.Height(); ++y) std::reverse_copy(src.ScanLine(y), src.ScanLine(y) + w, dst.ScanLine(y));
}

}  // namespace lumi
