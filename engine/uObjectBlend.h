#pragma once
// The hot loop of the object overlay: one object's bitmap laid over the frame, stretched
// into a rectangle by the nearest pixel (the fast, low-quality resampling), clipped to the
// frame, each pixel combined by the object's rule:
//   skipped when SkipKey and the source pixel equals Key exactly;
//   else blended with weight a: the master alpha, or, when the object brings one, its
//   per-pixel alpha times the master alpha div 255.
// Called on the engine's thread; allocates nothing once the scratch has seen the
// object's size. Three kernels give the same bytes: the plain one, AVX2 and AVX-512
// (uObjectBlendAvx2.cpp, uObjectBlendAvx512.cpp), the best the processor has taken
// (tests compare them).
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi {

struct TObjectSource {
  const TBitmap32* Bmp = nullptr;
  const uint8_t* Alpha = nullptr;  // Bmp's layout; null: the master alpha alone
  uint32_t Master = 255;
  TColor32 Key = 0;
  bool SkipKey = false;
};

// Kept by the caller per object between frames: the source column of every drawn frame
// column (made again only when the object's size, drawn width or clipping changes) and
// one stretched source row.
struct TBlendScratch {
  std::vector<int32_t> Cols;
  int32_t ColsSw = -1, ColsN = -1;
  int64_t ColsW = -1, ColsOff = -1;
  std::vector<TColor32> Row;
  std::vector<uint8_t> AlphaRow;
};

// bkAvx2 and bkAvx512 ask for a tier; a processor without it gets the best it has below.
enum TBlendKernel { bkBest, bkPlain, bkAvx2, bkAvx512 };

// The rectangle is [L, R) x [T, B) in frame pixels; an empty one draws nothing. With rows
// (from ObjectRowSpans for the same source size and rectangle), row y of the clipped
// rectangle is drawn only in rows[y - its top]: the pixels outside are left as they are.
// With clean as well, a row whose clean[y - its top] is not null first gets that row's
// pixels (a whole frame row) under its span, then is blended: the frame row need not hold
// the clean pixels before, and they are copied while the blend is about to read them.
void DrawObjectPixels(TBitmap32& frame, const TObjectSource& src, int32_t L, int32_t T, int32_t R, int32_t B,
                      TBlendScratch& scratch, TBlendKernel kernel = bkBest, const TColumnSpan* rows = nullptr,
                      const TColor32* const* clean = nullptr);

// Where an object whose source row sy can change the frame only in source columns
// srcSpans[sy] (mirrored left to right when flip; null: in every column) is drawn in frame
// rows: rows gets one span of frame columns per row of the rectangle clipped to a
// frameW x frameH frame, and clip that clipped rectangle. False when nothing of it lies in
// the frame.
bool ObjectRowSpans(int32_t frameW, int32_t frameH, int32_t sw, int32_t sh, const TColumnSpan* srcSpans, bool flip,
                    int32_t L, int32_t T, int32_t R, int32_t B, TBlendScratch& scratch, std::vector<TColumnSpan>& rows,
                    TRect& clip);

// dst (same size as src) := src mirrored left to right.
void MirrorInto(const TBitmap32& src, TBitmap32& dst);

// One row: dst[i] := the rule applied to src[i] (and alpha[i] when given), i < n.
using TBlendRowFn = void (*)(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n, uint32_t master,
                             TColor32 key, bool skipKey);
void BlendRowPlain(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n, uint32_t master, TColor32 key,
                   bool skipKey);
void BlendRowAvx2(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n, uint32_t master, TColor32 key,
                  bool skipKey);
// dst[i] := srow[cols[i]], i < n, for a source row sw pixels wide (cols ascending).
void StretchRowAvx2(TColor32* dst, const TColor32* srow, const int32_t* cols, int n, int sw);
// One row with the AVX-512 kernel: the rule applied to src[i] (alpha[i]) when cols is
// null, else to srow[cols[i]] (alpha[cols[i]]) of a source row sw pixels wide, cols
// ascending.
void ObjectRowAvx512(TColor32* dst, const TColor32* src, const uint8_t* alpha, const int32_t* cols, int n, int sw,
                     uint32_t master, TColor32 key, bool skipKey);

}  // namespace lumi
