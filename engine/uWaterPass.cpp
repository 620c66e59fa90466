#include "engine/uWaterPass.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace lumi {

void TWaterPass::Begin(TBitmap32& frame, bool whole, TRunHook* hook) {
  FFrame = &frame;
  FHook = hook;
  FPixelRule = false;
  for (size_t k = 0; k < Ix(kWaveSetCount); ++k)
    FPixelRule |= FWaves.HasArea(k) && !FWaves.Set(k).ColumnPhase && FTables.HasDistortion(k);
  const bool keep = FSources == TSources::Kept && !FPixelRule && FSourcesFrame == FFrame->Bits() &&
                    FRunSources.size() == FTables.Runs().Count() && !whole;
  if (!keep) FRunSources.assign(FTables.Runs().Count(), TRunSource{});
  FSourcesFrame = FFrame->Bits();
  FSources = FPixelRule ? TSources::Kept : TSources::Following;
  FWrittenSpans.clear();
}

void TWaterPass::Render(TBitmap32& frame, bool whole, TRunHook* hook) {
  Begin(frame, whole, hook);
  const int H = FTables.Height();
  for (int y = 0; y < H; ++y) {
    FWaves.Row(y, H);
    RenderRow(y);
  }
  FHook = nullptr;
  if (FSources == TSources::Following) FSources = TSources::Kept;
}

void TWaterPass::RenderRow(int y) {
  // Outside a pass nothing follows the sources: the next pass writes all.
  if (FSources != TSources::Following) FSources = TSources::Stale;
  bool wrote = false;
  for (const TMaskRun& run : FTables.Runs().Row(y)) {
    if (FWaves.Set(Ix(run.K)).ColumnPhase) {
      // The column kernels may keep some of the run's pixels: what was deferred is put back
      // first (a flat run goes on as a row copy, which finds nothing left).
      Hook(run, false);
      wrote |= RenderRunColumn(y, run);
    } else if (!FTables.HasDistortion(Ix(run.K))) {
      wrote |= RenderRunRow(y, run);
    } else {
      Hook(run, false);
      RenderRunGeneric(y, run);
      wrote = true;
    }
  }
  if (!wrote) return;
  if (!FWrittenSpans.empty() && FWrittenSpans.back().Y1 == y) FWrittenSpans.back().Y1 = y + 1;
  else FWrittenSpans.push_back(TRowSpan{y, y + 1});
}

// Any wave set, pixel by pixel, as the rules read: the distortion offset differs per
// column and may move the destination row.
void TWaterPass::RenderRunGeneric(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FWaves.Set(Ix(k));
  const int W = FTables.Width(), Hm = FTables.Height() - 1;
  const int32_t* rnd = FTables.Distortion(Ix(k));
  const int64_t dy = FWaves.Dy(Ix(k)), dx = FWaves.Dx(Ix(k));
  for (int x = run.X0; x < run.X1; ++x) {
    const int r = rnd[x];
    const int D = s.DistDest ? r : 0;
    const int srcY = Clamp(s.Vertical ? static_cast<int64_t>(y) - D + dy : static_cast<int64_t>(y) - r, Hm);
    const int dstY = Clamp(static_cast<int64_t>(y) - D, Hm);
    const int srcX = s.Horizontal ? Clamp(x - dx, W - 1) : x;
    if (FTables.AreaRow(dstY)[srcX] == k && FTables.AreaRow(srcY)[srcX] == k)
      FFrame->ScanLine(dstY)[x] = FTables.SourceRow(srcY)[srcX];
  }
}

// Vertical phase following the column: the displacement is worked out per pixel by the
// column renderer; the distortion offset plays no part, and the destination is the row
// itself. A run whose columns all share one displacement is a row copy.
bool TWaterPass::RenderRunColumn(int y, const TMaskRun& run) {
  const size_t k = Ix(run.K);
  const TSetFrame& s = FWaves.Set(k);
  const int H = FTables.Height();
  TColumnRun a;
  a.q = FWaves.Q(k);
  a.hy = H - y / 2.0;
  a.hd = H;
  a.C = FWaves.Counter(k);
  a.A = FWaves.A(k);
  a.rem = s.Rem;
  a.cosT = FWaves.Cos();
  a.W = FTables.Width();
  a.Hm = H - 1;
  a.y = y;
  a.k = static_cast<int16_t>(run.K);
  a.dx = FWaves.Dx(k);
  a.horizontal = s.Horizontal;
  a.fromRight = s.FromRight;
  a.mb2 = FTables.Areas();
  a.my = FTables.AreaRow(y);
  a.img = FTables.SourceRow(0);
  a.out = FFrame->ScanLine(y);
  a.outNext = y + 1 < H ? FFrame->ScanLine(y + 1) : nullptr;
  if (const std::optional<int> flat = FColumns.Render(a, run.X0, run.X1, FTables.Runs())) {
    FWaves.FlattenDy(k, *flat);
    return RenderRunRow(y, run);
  }
  if (FSources == TSources::Following) FRunSources[FTables.Runs().Index(run)] = TRunSource{};
  return true;
}

// Row-following phase without distortion: one source row for the whole run, so the run
// is a masked copy of a (shifted) row.
bool TWaterPass::RenderRunRow(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FWaves.Set(Ix(k));
  const TMaskRuns& runs = FTables.Runs();
  const int W = FTables.Width(), Hm = FTables.Height() - 1;
  const int sy = s.Vertical ? Clamp(static_cast<int64_t>(y) + FWaves.Dy(Ix(k)), Hm) : y;
  const TColor32* src = FTables.SourceRow(sy);
  TRunSource* last = nullptr;
  if (FSources == TSources::Following) {
    last = &FRunSources[runs.Index(run)];
    const int64_t shift = s.Horizontal ? FWaves.Dx(Ix(k)) : 0;
    if (last->Src == src && last->Dx == shift) {
      // Left as it is: what the overlays covered comes back from the same source.
      Hook(run, false);
      return false;
    }
    *last = TRunSource{src, shift, false};
  }
  const int16_t* ms = FTables.AreaRow(sy);
  const int16_t* my = FTables.AreaRow(y);
  TColor32* out = FFrame->ScanLine(y);
  const int16_t kk = static_cast<int16_t>(k);
  const int64_t dx = s.Horizontal ? FWaves.Dx(Ix(k)) : 0;
  // Columns whose source is clamped to the left or right edge sample one pixel.
  const int64_t midLo = std::max<int64_t>(run.X0, dx);
  const int64_t midHi = std::min<int64_t>(run.X1, static_cast<int64_t>(W) + dx);
  const int d = static_cast<int>(dx);
  // Written whole from the source row, the run needs nothing put back first; written in
  // part, what it keeps must be the water's.
  const bool whole = s.Horizontal ? midLo == run.X0 && midHi == run.X1 && runs.Covered(y, k, run.X0 - d, run.X1 - d) &&
                                        runs.Covered(sy, k, run.X0 - d, run.X1 - d)
                                  : sy == y || runs.Covered(sy, k, run.X0, run.X1);
  Hook(run, whole);
  if (whole) {
    std::memcpy(out + run.X0, src + run.X0 - d, Ix(run.X1 - run.X0) * sizeof(TColor32));
    if (last) last->Whole = true;
    return true;
  }
  if (!s.Horizontal) {
    for (int x = run.X0; x < run.X1; ++x) out[x] = ms[x] == kk ? src[x] : out[x];
    return true;
  }
  const int leftEnd = static_cast<int>(std::min<int64_t>(run.X1, midLo));
  if (leftEnd > run.X0 && my[0] == kk && ms[0] == kk) std::fill(out + run.X0, out + leftEnd, src[0]);
  const int rightBeg = static_cast<int>(std::max<int64_t>(run.X0, midHi));
  if (rightBeg < run.X1 && my[W - 1] == kk && ms[W - 1] == kk) std::fill(out + rightBeg, out + run.X1, src[W - 1]);
  if (midLo >= midHi) return true;
  const int lo = static_cast<int>(midLo), hi = static_cast<int>(midHi);
  if (runs.Covered(y, k, lo - d, hi - d) && runs.Covered(sy, k, lo - d, hi - d)) {
    std::memcpy(out + lo, src + lo - d, Ix(hi - lo) * sizeof(TColor32));
    return true;
  }
  const TColor32* srcS = src - d;
  const int16_t* myS = my - d;
  const int16_t* msS = ms - d;
  for (int x = lo; x < hi; ++x) out[x] = ((myS[x] == kk) & (msS[x] == kk)) ? srcS[x] : out[x];
  return true;
}

// The pixel rule writes rows other than its own: then every row with water counts.
const std::vector<TRowSpan>& TWaterPass::WrittenRows() const {
  return FPixelRule ? FTables.WaterSpans() : FWrittenSpans;
}

}  // namespace lumi
