#include "engine/uWaterTables.h"

#include <algorithm>
#include <cstring>

#include "codecs/uMaskCodec.h"
#include "core/uRandom.h"

namespace lumi {

void TWaterTables::Start(const TBitmap32& picture, TBitmap32& mask, const TArrWaveParam& sets) {
  FPicture = &picture;
  FWidth = picture.Width();
  FHeight = picture.Height();
  FMirror = false;
  for (const TWaveParam* P : sets) FMirror = FMirror || P->Mirror();
  if (FMirror) FImgMirror.Assign(picture);

  // A mask of another size than the picture (a hand-edited or foreign project) is fitted
  // to the picture so that every table has the picture's rows and columns.
  FMask = &mask;
  if (mask.Width() != FWidth || mask.Height() != FHeight) {
    FMaskFit.SetSize(FWidth, FHeight);
    StretchNearest(mask, FMaskFit);
    FMask = &FMaskFit;
  }

  FMaskBuff.resize(Ix(FHeight));
  FImgBuff.resize(Ix(FHeight));
  FMirrorBuff.resize(FMirror ? Ix(FHeight) : 0);
  for (int y = 0; y < FHeight; ++y) {
    FMaskBuff[Ix(y)] = FMask->ScanLine(y);
    FImgBuff[Ix(y)] = picture.ScanLine(y);
    if (FMirror) FMirrorBuff[Ix(y)] = FImgMirror.ScanLine(y);
  }
  if (FMirror) BuildMirror(sets);
}

// The end of the stretch of m[x]'s colour that starts at x, at most w.
static inline int SameColourEnd(const TColor32* m, int x, int w) {
  const TColor32 c = m[x];
  int e = x + 1;
  while (e < w && m[e] == c) ++e;
  return e;
}

void TWaterTables::RefreshMask() {
  const int W = FWidth, H = FHeight;
  // Every entry is written below; one more past the end, for the column kernel's gathers.
  FMaskBuff2Data.resize(RowStart(H, W) + 1);
  FMaskBuff2.resize(Ix(H));
  FSMaskY.fill(50000);
  FEMaskY.fill(0);
  FRuns.Begin(H);
  for (int y = 0; y < H; ++y) {
    int16_t* row = FMaskBuff2Data.data() + RowStart(y, W);
    FMaskBuff2[Ix(y)] = row;
    FRuns.StartRow(y);
    const TColor32* m = FMaskBuff[Ix(y)];
    // Stretch by stretch: a mask is mostly long stretches of one colour, so each is looked
    // up in the palette once. Each palette colour is one set, so a water stretch is a
    // whole run of its set.
    for (int x = 0; x < W;) {
      const int x1 = SameColourEnd(m, x, W);
      const int k = MaskColorToIndex(m[x]) - 1;
      if (k >= 0) {
        FSMaskY[Ix(k)] = std::min(FSMaskY[Ix(k)], y);
        FEMaskY[Ix(k)] = std::max(FEMaskY[Ix(k)], y);
        FRuns.Push(x, x1, k);
      }
      std::fill(row + x, row + x1, static_cast<int16_t>(k));
      x = x1;
    }
  }
  FRuns.End(H);
  FCleanRows.resize(Ix(H));
  for (int y = 0; y < H; ++y) FCleanRows[Ix(y)] = Wet(y) ? nullptr : FPicture->ScanLine(y);
  FWaterSpans.clear();
  for (int y = 0; y < H; ++y) {
    if (FRuns.Row(y).empty()) continue;
    if (!FWaterSpans.empty() && FWaterSpans.back().Y1 == y) FWaterSpans.back().Y1 = y + 1;
    else FWaterSpans.push_back(TRowSpan{y, y + 1});
  }
}

void TWaterTables::RefreshDistortion(const TArrWaveParam& sets) {
  for (int k = 0; k < kWaveSetCount; ++k) {
    auto& buf = FRandBuff[Ix(k)];
    buf.resize(Ix(FWidth));
    // A negative range plays as none; the project keeps the value it loaded.
    const int range = std::max(0, sets[Ix(k)]->Distortion());
    bool any = false;
    for (int32_t& r : buf) {
      r = Random(range);
      any = any || r != 0;
    }
    FHasDistortion[Ix(k)] = any;
  }
}

void TWaterTables::BuildMirror(const TArrWaveParam& sets) {
  const int W = FWidth, H = FHeight;
  for (int y = 0; y < H; ++y) FImgBuff[Ix(y)] = FPicture->ScanLine(y);
  std::array<int, kMaskIndexCount> top;
  top.fill(-1);
  std::array<bool, kMaskIndexCount> mirrored{};
  for (int a = 1; a <= kAreaCount; ++a) mirrored[Ix(a)] = sets[Ix(a - 1)]->Mirror();
  for (int y = 0; y < H; ++y) {
    const TColor32* m = FMaskBuff[Ix(y)];
    TColor32* dst = FMirrorBuff[Ix(y)];
    for (int x = 0; x < W;) {
      const int x1 = SameColourEnd(m, x, W);
      const int a = MaskColorToIndex(m[x]);
      if (a != 0 && mirrored[Ix(a)]) {
        int& t = top[Ix(a)];
        if (t == -1) t = y;
        const int s = 2 * t - y - 1;
        if (s >= 0) std::memcpy(dst + x, FImgBuff[Ix(s)] + x, static_cast<size_t>(x1 - x) * sizeof(TColor32));
      }
      x = x1;
    }
  }
  for (int y = 0; y < H; ++y) FImgBuff[Ix(y)] = FMirrorBuff[Ix(y)];
}

void TWaterTables::RefreshMirror(const TArrWaveParam& sets) {
  if (!FMirror) return;
  std::memcpy(FImgMirror.Bits(), FPicture->Bits(), FImgMirror.ByteSize());
  BuildMirror(sets);
}

}  // namespace lumi
