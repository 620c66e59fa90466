#include "engine/uObjectBlend.h"

#include <algorithm>
#include <cstring>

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

namespace {

// The clipped rectangle of a drawing and how frame pixels map onto source pixels.
struct TGeometry {
  int x0, x1, y0, y1;  // clipped to the frame
  int64_t w, h;        // the whole rectangle, in 64 bits: it may reach from near INT_MIN to INT_MAX
  bool direct;         // one source pixel per frame pixel
  const int32_t* cols; // source column of each clipped column (null when direct)
  // The source row under the centre of frame row y.
  int SourceRow(int y, int32_t T, int sh) const {
    return direct ? y - T : static_cast<int>(((2 * (int64_t{y} - T) + 1) * sh) / (2 * h));
  }
};

bool Geometry(int32_t frameW, int32_t frameH, int sw, int sh, int32_t L, int32_t T, int32_t R, int32_t B,
              TBlendScratch& scratch, TGeometry& g) {
  if (sw <= 0 || sh <= 0 || R <= L || B <= T) return false;
  // Clipped, not shifted: the rectangle keeps its place and loses what lies outside.
  g.x0 = std::max<int32_t>(L, 0);
  g.x1 = std::min<int32_t>(R, frameW);
  g.y0 = std::max<int32_t>(T, 0);
  g.y1 = std::min<int32_t>(B, frameH);
  if (g.x0 >= g.x1 || g.y0 >= g.y1) return false;
  g.w = int64_t{R} - L;
  g.h = int64_t{B} - T;
  g.direct = g.w == sw && g.h == sh;
  g.cols = g.direct ? nullptr : ColumnTable(scratch, sw, g.w, int64_t{g.x0} - L, g.x1 - g.x0);
  return true;
}

}  // namespace

bool ObjectRowSpans(int32_t frameW, int32_t frameH, int32_t sw, int32_t sh, const TColumnSpan* srcSpans, bool flip,
                    int32_t L, int32_t T, int32_t R, int32_t B, TBlendScratch& scratch, std::vector<TColumnSpan>& rows,
                    TRect& clip) {
  TGeometry g{};
  if (!Geometry(frameW, frameH, sw, sh, L, T, R, B, scratch, g)) return false;
  clip = TRect{g.x0, g.y0, g.x1, g.y1};
  rows.resize(static_cast<size_t>(g.y1 - g.y0));
  const int n = g.x1 - g.x0;
  const int64_t off = int64_t{g.x0} - L;
  // The first clipped column whose source column is c or more. The table ascends, and
  // holds floor((2 (i + off) + 1) sw / 2w): so that is the first i with
  // (2 (i + off) + 1) sw >= 2 w c, looked up in the table only if the sum misses.
  auto firstAt = [&](int64_t c) {
    const int64_t num = 2 * g.w * c - sw, den = 2 * int64_t{sw};
    const int64_t i = std::clamp<int64_t>((num >= 0 ? (num + den - 1) / den : -((-num) / den)) - off, 0, n);
    if ((i == 0 || g.cols[i - 1] < c) && (i == n || g.cols[i] >= c)) return static_cast<int>(i);
    return static_cast<int>(std::lower_bound(g.cols, g.cols + n, c) - g.cols);
  };
  int lastSy = -1;
  TColumnSpan last{};
  for (int y = g.y0; y < g.y1; ++y) {
    TColumnSpan& out = rows[static_cast<size_t>(y - g.y0)];
    // A row drawn from the same source row as the one above has its span.
    const int sy = srcSpans ? g.SourceRow(y, T, sh) : 0;
    if (sy == lastSy) {
      out = last;
      continue;
    }
    TColumnSpan s = srcSpans ? srcSpans[sy] : TColumnSpan{0, sw};
    if (flip) s = TColumnSpan{sw - s.X1, sw - s.X0};
    if (s.X0 >= s.X1) {
      out = TColumnSpan{g.x0, g.x0};
    } else {
      // The clipped columns whose source column lies in [X0, X1).
      int i0, i1;
      if (g.direct) {
        i0 = static_cast<int>(std::clamp<int64_t>(s.X0 - off, 0, n));
        i1 = static_cast<int>(std::clamp<int64_t>(s.X1 - off, 0, n));
      } else {
        i0 = firstAt(s.X0);
        i1 = firstAt(s.X1);
      }
      out = i0 < i1 ? TColumnSpan{g.x0 + i0, g.x0 + i1} : TColumnSpan{g.x0, g.x0};
    }
    lastSy = sy;
    last = out;
  }
  return true;
}

void DrawObjectPixels(TBitmap32& frame, const TObjectSource& s, int32_t L, int32_t T, int32_t R, int32_t B,
                      TBlendScratch& scratch, TBlendKernel kernel, const TColumnSpan* rows,
                      const TColor32* const* clean) {
  if (!s.Bmp || s.Bmp->Empty()) return;
  const int sw = s.Bmp->Width(), sh = s.Bmp->Height();
  TGeometry g{};
  if (!Geometry(frame.Width(), frame.Height(), sw, sh, L, T, R, B, scratch, g)) return;
  const int tier = std::min(kernel == bkPlain ? 0 : kernel == bkAvx2 ? 1 : 2, ProcessorKernels());
  const bool avx2 = tier == 1;
  const TBlendRowFn row = avx2 ? BlendRowAvx2 : BlendRowPlain;
  const uint32_t master = std::min<uint32_t>(s.Master, 255);
  const int x0 = g.x0, n = g.x1 - g.x0;
  const bool direct = g.direct;
  const int32_t* cols = g.cols;
  // The AVX-512 kernel gathers the source columns itself: no stretched row.
  const bool gathers = tier == 2;
  if (!direct && !gathers && scratch.Row.size() < static_cast<size_t>(n)) {
    scratch.Row.resize(static_cast<size_t>(n));
    scratch.AlphaRow.resize(static_cast<size_t>(n));
  }
  int stretched = -1;  // the source row now in scratch.Row
  for (int y = g.y0; y < g.y1; ++y) {
    // The part of the row drawn: [a, b) of the clipped columns.
    int a = 0, b = n;
    if (rows) {
      const TColumnSpan& r = rows[y - g.y0];
      a = r.X0 - x0;
      b = r.X1 - x0;
      if (a >= b) continue;
    }
    TColor32* dst = frame.ScanLine(y) + x0;
    if (clean && clean[y - g.y0])
      std::memcpy(dst + a, clean[y - g.y0] + x0 + a, static_cast<size_t>(b - a) * sizeof(TColor32));
    // A short run per frame row, rows far apart: the processor does not guess the next
    // row, so its cache lines are asked for while this row is blended.
    if (y + 1 < g.y1) {
      TColor32* const next = frame.ScanLine(y + 1) + x0;
      for (int i = a; i < b; i += 16) __builtin_prefetch(next + i, 1);
      // And the picture the next row is put back from.
      if (clean && clean[y + 1 - g.y0])
        for (int i = a; i < b; i += 16) __builtin_prefetch(clean[y + 1 - g.y0] + x0 + i);
    }
    // The source row under the centre of the frame row.
    const int sy = g.SourceRow(y, T, sh);
    const int sx = direct ? x0 - L : 0;
    const TColor32* srow = s.Bmp->ScanLine(sy) + sx;
    const uint8_t* arow = s.Alpha ? s.Alpha + static_cast<size_t>(sy) * sw + sx : nullptr;
    if (gathers) {
      if (direct)
        ObjectRowAvx512(dst + a, srow + a, arow ? arow + a : nullptr, nullptr, b - a, sw, master, s.Key, s.SkipKey);
      else
        ObjectRowAvx512(dst + a, srow, arow, cols + a, b - a, sw, master, s.Key, s.SkipKey);
    } else if (direct) {
      row(dst + a, srow + a, arow ? arow + a : nullptr, b - a, master, s.Key, s.SkipKey);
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
      row(dst + a, scratch.Row.data() + a, arow ? scratch.AlphaRow.data() + a : nullptr, b - a, master, s.Key,
          s.SkipKey);
    }
  }
}

void MirrorInto(const TBitmap32& src, TBitmap32& dst) {
  if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst.SetSize(src.Width(), src.Height());
  const int w = src.Width();
  for (int y = 0; y < src.Height(); ++y) std::reverse_copy(src.ScanLine(y), src.ScanLine(y) + w, dst.ScanLine(y));
}

}  // namespace lumi
