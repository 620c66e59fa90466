#include "engine/uColumnRenderer.h"

#include <algorithm>
#include <cmath>

namespace lumi {
namespace {

int g_kernels = ProcessorKernels();

// Columns [b, e) of run a whose source column is clamped to an edge of the picture. That
// column is one of the sampled ones, so over a covered area it needs no look at the mask.
// dyAt(x) answers the displacement of column x, or nothing where only the exact rule can
// tell it.
template <class DyAt>
void ColumnEdge(const TColumnRun& a, int b, int e, bool covered, DyAt dyAt) {
  const int64_t dx = a.horizontal ? a.dx : 0;
  for (int x = b; x < e; ++x) {
    const std::optional<int> dy = dyAt(x);
    if (!dy) {
      ColumnPixel(a, x);
      continue;
    }
    const int srcX = Clamp(x - dx, a.W - 1);
    const size_t o = RowStart(Clamp(static_cast<int64_t>(a.y) + *dy, a.Hm), a.W) + Ix(srcX);
    if (covered || (a.my[srcX] == a.k && a.mb2[o] == a.k)) a.out[x] = a.img[o];
  }
}

}  // namespace

void SetVectorKernels(TVectorKernels allowed) { g_kernels = std::min(ProcessorKernels(), static_cast<int>(allowed)); }
TVectorKernels ProcessorVectorKernels() { return static_cast<TVectorKernels>(ProcessorKernels()); }

// The columns of a run the kernels sample: [lo, hi) read their own source column, the
// others of [x0, x1) one clamped to an edge. covered: row y and every source row hold the
// run's set over the sampled columns; where not, they do over [inLo, inHi) (empty when
// inLo >= inHi).
struct TColumnRenderer::TSpan {
  int x0, x1, lo, hi;
  bool covered;
  int inLo = 0, inHi = 0;
};

// The phase t(x) = C + u(x) G of a run's columns, followed in fixed point, and its split
// where t crosses zero: stretches of one sign [x0, c0) and [c1, x1), and between them the
// columns next to the crossing, which take the exact rule.
struct TColumnRenderer::TPhase {
  TPhase(const TColumnRun& a, int first, int end)
      : x0(first), x1(end), C(a.C), G(a.q * 0.5 * a.hy / a.hd), u0(a.fromRight ? a.W - 1 - first : first),
        dir(a.fromRight ? -1.0 : 1.0), sg(a.fromRight ? -G : G), rem(a.rem) {}

  double At(int x) const { return C + (u0 + dir * (x - x0)) * G; }
  // The largest phase the run meets, give or take one.
  double MaxT(int W) const { return (W + 1.0) * std::fabs(G) + std::fabs(C) + 1.0; }

  // Finds the stretches; false when the whole run takes the exact rule.
  bool Split() {
    const double tB = At(x0), tE = At(x1 - 1);
    c0 = c1 = x1;
    if (tB >= 2 && tE >= 2) return true;
    if (tB <= -2 && tE <= -2) {
      negA = negB = true;
      return true;
    }
    if (sg == 0) return false;
    // t(x) = tB + sg (x - x0); the columns with |t| < 2 are exact.
    const double xa = x0 + (-2 - tB) / sg, xb = x0 + (2 - tB) / sg;
    const double first = x0, end = x1;
    c0 = static_cast<int>(std::clamp(std::floor(std::min(xa, xb)) - 1, first, end));
    c1 = static_cast<int>(std::clamp(std::ceil(std::max(xa, xb)) + 1, first, end));
    negA = tB < 0;
    negB = tE < 0;
    return true;
  }

  // The phase t reduced modulo the remainder, in fixed point.
  int32_t Fix(double t) const {
    const double remD = rem;
    double v = std::fmod(t, remD);
    if (v < 0) v += remD;
    int64_t f = std::llround(v * static_cast<double>(1 << kPhaseBits));
    if (f >= static_cast<int64_t>(rem) << kPhaseBits) f -= static_cast<int64_t>(rem) << kPhaseBits;
    return static_cast<int32_t>(f < 0 ? 0 : f);
  }

  // The eight-lane model of the stretch [b, e) for the AVX2 kernel: every lane exact.
  TPhaseStretch Lanes8(int b, int e, bool negative) const {
    TPhaseStretch p;
    for (int j = 0; j < 8; ++j) p.lanes[j] = Fix(At(b + j));
    p.step8 = Fix(8 * sg);
    p.step16 = Fix(16 * sg);
    p.remFp = rem << kPhaseBits;
    p.tol = (e - b) / 8 + 64;
    p.rem = rem;
    p.negate = negative;
    return p;
  }

  // The 64-lane model for the AVX-512 kernel, from the first column's phase and the steps
  // of one and of sixteen columns, each within one half unit: 9 units at most, well inside
  // the tolerance.
  TPhase64 Lanes64(int b, int e, bool negative) const {
    TPhase64 p;
    const int32_t remFp = rem << kPhaseBits, step1 = Fix(sg), step16 = Fix(16 * sg);
    int32_t v = Fix(At(b));
    for (int j = 0; j < 16; ++j) {
      p.lanes[j] = v + kPhaseHalf;
      v += step1;
      v -= v >= remFp ? remFp : 0;
    }
    for (int j = 16; j < 64; ++j) {
      const int32_t w = p.lanes[j - 16] + step16;
      p.lanes[j] = w - (w >= remFp + kPhaseHalf ? remFp : 0);
    }
    p.step64 = Fix(64 * sg);
    p.remFp = remFp;
    // The model's error: the lanes' 9 units, half a unit a step and a few units of the
    // exact rule's own rounding.
    p.tol = (e - b) / 32 + 64;
    p.rem = rem;
    p.negate = negative;
    return p;
  }

  const int x0, x1;
  const double C, G, u0, dir;
  const double sg;  // phase change per column, left to right
  const int32_t rem;
  int c0 = 0, c1 = 0;
  bool negA = false, negB = false;
};

void TColumnRenderer::Resize(int width) {
  FScratch.resize(Ix(width));
  FDyBytes.assign(Ix(width) + kDyBytesBefore + kDyBytesAfter, 0);
  FTies.resize(Ix(width));
  FTieOld.resize(Ix(width));
}

// The fast way follows the phase incrementally in fixed point; where its rounding could
// differ from the exact expression's, the pixel takes the exact rule, so the frame is the
// same.
std::optional<int> TColumnRenderer::Render(TColumnRun& a, int x0, int x1, const TMaskRuns& runs) {
  TPhase ph(a, x0, x1);
  a.sg = ph.sg;
  const int64_t dx = a.horizontal ? a.dx : 0;
  TSpan s{x0, x1, static_cast<int>(std::max<int64_t>(x0, dx)), static_cast<int>(std::min<int64_t>(x1, a.W + dx)),
          false};
  const bool fast = g_kernels > 0 && x1 - x0 >= 16 && a.rem <= kTurn && std::fabs(a.A) < 1e9 && ph.MaxT(a.W) < 1e9 &&
                    s.lo < s.hi;
  const TDyRange r = fast ? PrepareTables(a) : TDyRange{};
  // Every phase gives the same displacement (a flat wave near the top of a perspective
  // area): one source row for the whole run.
  if (fast && r.minDy == r.maxDy) return r.minDy;
  if (!fast || !ph.Split()) {
    for (int x = x0; x < x1; ++x) ColumnPixel(a, x);
    return std::nullopt;
  }
  // Whether row y and every source row (clamped like the pixels' rows) hold set k over
  // the sampled columns.
  const int b = s.lo - static_cast<int>(dx), e = s.hi - static_cast<int>(dx);
  s.covered = runs.Covered(a.y, a.k, b, e);
  const int rowLo = Clamp(static_cast<int64_t>(a.y) + r.minDy, a.Hm);
  const int rowHi = Clamp(static_cast<int64_t>(a.y) + r.maxDy, a.Hm);
  for (int row = rowLo; s.covered && row <= rowHi; ++row) s.covered = runs.Covered(row, a.k, b, e);
  if (!s.covered && r.bytes) {
    // The stretch around the middle that every one of those rows holds (a run along a
    // sloping bank is covered but for its ends): there the byte kernel need not look at
    // the mask.
    int inB = b, inE = e;
    const int mid = b + (e - b) / 2;
    runs.Narrow(a.y, a.k, mid, inB, inE);
    for (int row = rowLo; inB < inE && row <= rowHi; ++row) runs.Narrow(row, a.k, mid, inB, inE);
    s.inLo = inB + static_cast<int>(dx);
    s.inHi = inE + static_cast<int>(dx);
  }

  if (r.bytes)
    RenderBytes(a, ph, s, r);
  else
    RenderBlocks(a, ph, s, r);
  return std::nullopt;
}

// The byte kernel's table (AVX-512) when the displacements fit in bytes, else the block
// kernel's; with the least and greatest displacement.
TColumnRenderer::TDyRange TColumnRenderer::PrepareTables(const TColumnRun& a) {
  TDyRange r;
  if (g_kernels >= 2) {
    // Built whenever the amplitude changes: a few hundred operations, less than a row.
    if (FByteRem != a.rem || FByteA != a.A) {
      ColumnBytesAvx512(a.cosT, a.A, a.rem, FColDyBytes.data(), FByteMinDy, FByteMaxDy);
      FByteRem = a.rem;
      FByteA = a.A;
    }
    r = {FByteMinDy, FByteMaxDy, FByteMinDy >= -127 && FByteMaxDy <= 127};
  }
  if (!r.bytes) {
    PrepareWordTables(a);
    r.minDy = FColMinDy;
    r.maxDy = FColMaxDy;
  }
  FColPrevA = a.A;
  return r;
}

// The block kernel's displacement of every phase index; it needs no more per row.
void TColumnRenderer::PrepareWordTables(const TColumnRun& a) {
  // Round(c A) never falls as A rises for c >= 0 and never rises for c < 0, so when two
  // amplitudes give the same table, every amplitude between them does too. Down a
  // perspective area the amplitude grows a little per row: a table built for one row is
  // checked against the amplitude a few rows on and then serves all rows between.
  const double lowA = std::min(FColA, FColAFar), highA = std::max(FColA, FColAFar);
  if (FColRem == a.rem && a.A >= lowA && a.A <= highA) return;
  ColumnTablesAvx2(a.cosT, a.A, a.rem, FColDy.data(), FColMinDy, FColMaxDy, FColBits.data());
  FColRem = a.rem;
  FColA = FColAFar = a.A;
  const double far = a.A + (a.A - FColPrevA) * FColProbeRows;
  if (a.A != FColPrevA && std::fabs(far) < 1e9) {
    if (ColumnTableSame(a.cosT, far, a.rem, FColDy.data())) {
      FColAFar = far;
      FColProbeRows = std::min(FColProbeRows * 2, 64);
    } else {
      FColProbeRows = std::max(FColProbeRows / 2, 2);
    }
  }
}

// Follows the phase along the run, stretch by stretch: the byte displacement of every
// column and the list of ties (kBytes), or the phase index of every column (-1 for a
// tie). The columns next to the crossing are ties.
template <bool kBytes>
void TColumnRenderer::FollowPhase(const TPhase& ph) {
  int8_t* const dyb = FDyBytes.data() + kDyBytesBefore;
  int32_t* const idx = FScratch.data();
  int32_t* const ties = FTies.data();
  FTieCount = 0;
  auto stretch = [&](int b, int e, bool negative) {
    if (b >= e) return;
    if constexpr (kBytes) {
      const int m = PhaseDyAvx512(ph.Lanes64(b, e, negative), FColDyBytes.data(), dyb + b, e - b, ties + FTieCount);
      for (int i = FTieCount; i < FTieCount + m; ++i) ties[i] += b;
      FTieCount += m;
    } else {
      PhaseIndexesAvx2(ph.Lanes8(b, e, negative), idx + (b - ph.x0), e - b);
    }
  };
  stretch(ph.x0, ph.c0, ph.negA);
  for (int x = ph.c0; x < ph.c1; ++x) {
    if constexpr (kBytes) {
      dyb[x] = FColDyBytes[0];
      ties[FTieCount++] = x;
    } else {
      idx[x - ph.x0] = -1;
    }
  }
  stretch(ph.c1, ph.x1, ph.negB);
}

// The byte kernel (AVX-512): the displacement of every column as a byte, then the row in
// segments of equal displacement. The ties keep their previous value through the fast
// pass and then take the exact rule.
void TColumnRenderer::RenderBytes(const TColumnRun& a, const TPhase& ph, const TSpan& s, const TDyRange& r) {
  FollowPhase<true>(ph);
  const int8_t* const dyb = FDyBytes.data() + kDyBytesBefore;
  const int32_t* const ties = FTies.data();
  // Over a covered area the exact rule writes every pixel; elsewhere it may keep the
  // previous frame's.
  if (!s.covered)
    for (int i = 0; i < FTieCount; ++i) FTieOld[Ix(i)] = a.out[ties[i]];

  const ptrdiff_t dx = a.horizontal ? static_cast<ptrdiff_t>(a.dx) : 0;
  ptrdiff_t* const rowOff = FRowOff.data() + kByteDyBias;
  for (int d = r.minDy; d <= r.maxDy; ++d)
    rowOff[d] = static_cast<ptrdiff_t>(Clamp(static_cast<int64_t>(a.y) + d, a.Hm)) * a.W - dx;
  auto dyAt = [dyb](int x) -> std::optional<int> { return dyb[x]; };
  ColumnEdge(a, s.x0, s.lo, s.covered, dyAt);
  const int pfRow = Clamp(static_cast<int64_t>(a.y) + std::max(r.maxDy, 0) + 1, a.Hm);
  if (s.covered) {
    ColumnSegmentsAvx512<false>(a, dyb, s.lo, s.hi, rowOff, r.minDy, r.maxDy, pfRow);
  } else if (s.inHi - s.inLo >= 64) {
    ColumnSegmentsAvx512<true>(a, dyb, s.lo, s.inLo, rowOff, r.minDy, r.maxDy, pfRow);
    ColumnSegmentsAvx512<false>(a, dyb, s.inLo, s.inHi, rowOff, r.minDy, r.maxDy, pfRow);
    ColumnSegmentsAvx512<true>(a, dyb, s.inHi, s.hi, rowOff, r.minDy, r.maxDy, pfRow);
  } else {
    ColumnSegmentsAvx512<true>(a, dyb, s.lo, s.hi, rowOff, r.minDy, r.maxDy, pfRow);
  }
  ColumnEdge(a, s.hi, s.x1, s.covered, dyAt);
  if (!s.covered)
    for (int i = 0; i < FTieCount; ++i) a.out[ties[i]] = FTieOld[Ix(i)];
  ColumnTiesAvx512(a, ties, FTieCount, s.covered, s.inLo, s.inHi);
}

// The block kernel (AVX2) where eight columns move the phase by less than the remainder
// (each block of eight then holds one or two intervals of phase indexes), else column by
// column from the tables.
void TColumnRenderer::RenderBlocks(const TColumnRun& a, const TPhase& ph, const TSpan& s, const TDyRange& r) {
  const int dx = a.horizontal ? static_cast<int>(a.dx) : 0;
  ColumnOffsetsAvx2(FColDy.data(), a.rem, a.y, a.Hm, a.W, dx, FColOff.data());
  FollowPhase<false>(ph);
  const int32_t* const idx = FScratch.data();
  auto dyAt = [&](int x) -> std::optional<int> {
    const int32_t i = idx[x - s.x0];
    return i < 0 ? std::nullopt : std::optional<int>(FColDy[Ix(i)]);
  };
  ColumnEdge(a, s.x0, s.lo, s.covered, dyAt);
  if (8 * std::fabs(ph.sg) + 2 < a.rem && s.hi - s.lo >= 8) {
    const int pfRow = Clamp(static_cast<int64_t>(a.y) + std::max(r.maxDy, 0) + 1, a.Hm);
    // The indexes rise with the column where the phase does and is positive, or falls and
    // is negative; split is the first column of the second stretch.
    const bool incA = (ph.sg > 0) != ph.negA, incB = (ph.sg > 0) != ph.negB;
    const int split = ph.c0 < s.x1 ? ph.c1 : s.x1;
    if (s.covered)
      ColumnBlocksAvx2<false>(a, idx, s.x0, s.lo, s.hi, FColBits.data(), FColOff.data(), split, incA, incB, pfRow);
    else
      ColumnBlocksAvx2<true>(a, idx, s.x0, s.lo, s.hi, FColBits.data(), FColOff.data(), split, incA, incB, pfRow);
  } else if (s.covered) {
    ColumnSample<false>(a, idx, s.x0, s.lo, s.hi, FColOff.data());
  } else {
    ColumnSample<true>(a, idx, s.x0, s.lo, s.hi, FColOff.data());
  }
  ColumnEdge(a, s.hi, s.x1, s.covered, dyAt);
}

}  // namespace lumi
