#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "engine/uColumnKernels.h"

// The AVX2 tier of the column kernels: the phase indexes of a stretch of columns, the per
// row tables, and the block kernel that samples eight or sixteen columns with one load per
// source row they meet.
namespace lumi {

__attribute__((target(LUMI_AVX2))) void PhaseIndexesAvx2(const TPhaseStretch& p, int32_t* out, int n) {
  const __m256i remFp = _mm256_set1_epi32(p.remFp);
  const __m256i remFpM1 = _mm256_set1_epi32(p.remFp - 1);
  const __m256i half = _mm256_set1_epi32(kPhaseHalf);
  const __m256i fracMask = _mm256_set1_epi32((1 << kPhaseBits) - 1);
  const __m256i tol = _mm256_set1_epi32(p.tol);
  const __m256i rem = _mm256_set1_epi32(p.rem);
  const __m256i minus1 = _mm256_set1_epi32(-1);
#define LUMI_WRAP(v) _mm256_sub_epi32((v), _mm256_and_si256(_mm256_cmpgt_epi32((v), remFpM1), remFp))
  const bool negate = p.negate;
  auto index = [=](__m256i phi) __attribute__((target(LUMI_AVX2))) {
    __m256i r = _mm256_srli_epi32(_mm256_add_epi32(phi, half), kPhaseBits);
    if (negate) r = _mm256_sub_epi32(rem, r);
    const __m256i dist = _mm256_abs_epi32(_mm256_sub_epi32(_mm256_and_si256(phi, fracMask), half));
    return _mm256_blendv_epi8(r, minus1, _mm256_cmpgt_epi32(tol, dist));
  };
  // Two chains, sixteen columns apart, so that the additions do not wait on each other.
  const __m256i step8 = _mm256_set1_epi32(p.step8);
  const __m256i step16 = _mm256_set1_epi32(p.step16);
  __m256i phi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.lanes));
  __m256i phi2 = _mm256_add_epi32(phi, step8);
  phi2 = LUMI_WRAP(phi2);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), index(phi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), index(phi2));
    phi = _mm256_add_epi32(phi, step16);
    phi = LUMI_WRAP(phi);
    phi2 = _mm256_add_epi32(phi2, step16);
    phi2 = LUMI_WRAP(phi2);
  }
  if (i + 8 <= n) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), index(phi));
    phi = phi2;
    i += 8;
  }
  if (i < n) {
    alignas(32) int32_t tail[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tail), index(phi));
    for (int j = 0; i + j < n; ++j) out[i + j] = tail[j];
  }
#undef LUMI_WRAP
}

__attribute__((target(LUMI_AVX2))) void ColumnTablesAvx2(const double* cosT, double A, int rem, int32_t* dyT,
                                                         int& minDy, int& maxDy, uint64_t* bits) {
  for (int i = 0; i < rem; ++i) {
    const double v = cosT[i] * A;
    dyT[i] = static_cast<int32_t>((v + kRoundMagic) - kRoundMagic);
  }
  dyT[rem] = dyT[0];
  int lo = dyT[0], hi = dyT[0];
  for (int i = 1; i < rem; ++i) {
    lo = std::min(lo, dyT[i]);
    hi = std::max(hi, dyT[i]);
  }
  minDy = lo;
  maxDy = hi;
  for (int w = 0; w < kColBitWords; ++w) bits[w] = 0;
  for (int i = 1; i <= rem; i += 8) {
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dyT + i - 1));
    const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dyT + i));
    uint64_t m = static_cast<uint64_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(prev, cur))) & 0xFF);
    if (rem - i < 7) m &= (uint64_t{2} << (rem - i)) - 1;  // past rem the entries are not set yet
    bits[i >> 6] |= m << (i & 63);
    if ((i & 63) > 56) bits[(i >> 6) + 1] |= m >> (64 - (i & 63));
  }
  std::memcpy(dyT + rem + 1, dyT + 1, Ix(rem) * sizeof(int32_t));
  for (int i = 2 * rem + 1; i < 2 * rem + 1 + (kColDyCount - kColOffCount); ++i) dyT[i] = dyT[2 * rem];
  for (int w = 0; w <= rem >> 6; ++w)
    for (uint64_t m = bits[w]; m != 0; m &= m - 1) {
      const int i = (w << 6) + __builtin_ctzll(m) + rem;
      bits[i >> 6] |= uint64_t{1} << (i & 63);
    }
}

__attribute__((target(LUMI_AVX2))) bool ColumnTableSame(const double* cosT, double A, int rem, const int32_t* dyT) {
  int32_t diff = 0;
  for (int i = 0; i < rem; ++i) {
    const double v = cosT[i] * A;
    diff |= static_cast<int32_t>((v + kRoundMagic) - kRoundMagic) ^ dyT[i];
  }
  return diff == 0;
}

__attribute__((target(LUMI_AVX2))) void ColumnOffsetsAvx2(const int32_t* dyT, int rem, int y, int Hm, int W, int dx,
                                                          int32_t* offT) {
  for (int i = 0; i <= 2 * rem; ++i) {
    int32_t sy = y + dyT[i];
    sy = sy < 0 ? 0 : sy;
    sy = sy > Hm ? Hm : sy;
    offT[i] = sy * W - dx;
  }
}

namespace {

#define LUMI_BLOCK __attribute__((target(LUMI_AVX2), always_inline)) inline

// The interval of phase indexes a block holds, [s0, e0], unwrapped.
struct TSpan {
  int s0, e0;
  uint64_t m;  // breakpoints in (s0, e0], bit 0 for s0 + 1, when e0 - s0 < 64
  bool narrow;
};

// The block kernel of one run. Within a block the phase index moves by less than the
// remainder, monotonically (rising when inc), wrapping past rem at most once; the lanes
// below the wrap read on at index + rem, so the block holds one interval [s0, e0] of
// indexes. The displacement is constant between the breakpoints in bits: each block is
// one load of a source row per displacement met, blended by comparing the indexes with
// the breakpoints. Its members are inlined into ColumnBlocksAvx2, where the fields become
// registers that the stores to the row need not reload.
template <bool kCheck>
struct TBlocks {
  const TColumnRun& a;
  const int32_t* idx;
  int x0;
  const uint64_t* bits;
  const int32_t* offT;
  int split;
  bool incA, incB;
  __m256i kv;
  ptrdiff_t dx;
  int rem;
  const TColor32* img;
  const int16_t* mb2;
  const int16_t* my;
  TColor32* outRow;
  const char* pf;

  LUMI_BLOCK void Put(int x, __m256i acc, __m256i macc) const {
    __m256i* out = reinterpret_cast<__m256i*>(outRow + x);
    if constexpr (kCheck) {
      const __m256i own = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(my + (x - dx))));
      const __m256i take = _mm256_and_si256(_mm256_cmpeq_epi32(macc, kv), _mm256_cmpeq_epi32(own, kv));
      _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), acc, take));
    } else {
      (void)macc;
      _mm256_storeu_si256(out, acc);
    }
  }
  LUMI_BLOCK __m256i Pix(int x, ptrdiff_t o) const {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(img + x + o));
  }
  LUMI_BLOCK __m256i Area(int x, ptrdiff_t o) const {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mb2 + x + o)));
  }
  LUMI_BLOCK void Prefetch(int x) const { _mm_prefetch(pf + 4 * x + 256, _MM_HINT_T0); }

  // The span of the kVecs vectors of indexes iv of the block at x, from its first and
  // last index f, l; iv gets the unwrapped indexes.
  template <int kVecs>
  LUMI_BLOCK TSpan Span(int x, int f, int l, __m256i* iv) const {
    const int mn = std::min(f, l), mx = std::max(f, l);
    const bool wrapped = (x < split ? incA : incB) ? l < f : l > f;
    const __m256i add = _mm256_set1_epi32(wrapped ? rem : 0), lim = _mm256_set1_epi32(mn + 1);
    for (int v = 0; v < kVecs; ++v) iv[v] = _mm256_add_epi32(iv[v], _mm256_and_si256(_mm256_cmpgt_epi32(lim, iv[v]), add));
    TSpan r;
    r.s0 = wrapped ? mx : mn;
    r.e0 = wrapped ? mn + rem : mx;
    const int i0 = r.s0 + 1, len = r.e0 - r.s0, w0 = i0 >> 6, sh = i0 & 63;
    uint64_t m = (bits[w0] >> sh) | ((bits[w0 + 1] << 1) << (63 - sh));
    r.m = m & ((uint64_t{1} << (len & 63)) - 1);
    r.narrow = len < 64;
    return r;
  }

  // The block of kVecs vectors at x through its first kBreaks breakpoints, whatever
  // their number up to that, so that the branches stay predictable: a missing breakpoint
  // lies beyond e0, where no lane takes it and any row will do.
  template <int kBreaks, int kVecs>
  LUMI_BLOCK void Blend(int x, const __m256i* iv, const TSpan& sp) const {
    __m256i acc[kVecs], macc[kVecs];
    for (int v = 0; v < kVecs; ++v) {
      acc[v] = Pix(x + 8 * v, offT[sp.s0]);
      macc[v] = kCheck ? Area(x + 8 * v, offT[sp.s0]) : acc[v];
    }
    uint64_t m = sp.m;
#pragma GCC unroll 4
    for (int j = 0; j < kBreaks; ++j) {
      const int b = sp.s0 + 1 + __builtin_ctzll(m | (uint64_t{1} << 63));
      m &= m - 1;
      const ptrdiff_t o = offT[std::min(b, sp.e0)];
      const __m256i c = _mm256_set1_epi32(b - 1);
      for (int v = 0; v < kVecs; ++v) {
        const __m256i sel = _mm256_cmpgt_epi32(iv[v], c);
        acc[v] = _mm256_blendv_epi8(acc[v], Pix(x + 8 * v, o), sel);
        if constexpr (kCheck) macc[v] = _mm256_blendv_epi8(macc[v], Area(x + 8 * v, o), sel);
      }
    }
    for (int v = 0; v < kVecs; ++v) Put(x + 8 * v, acc[v], kCheck ? macc[v] : acc[v]);
  }

  // Eight columns at x through every breakpoint b in (s0, e0]: the lanes at b or above
  // take b's source row.
  LUMI_BLOCK void BlendAll(int x, __m256i iv, const TSpan& sp) const {
    __m256i acc = Pix(x, offT[sp.s0]);
    __m256i macc = kCheck ? Area(x, offT[sp.s0]) : acc;
    for (int i = sp.s0 + 1; i <= sp.e0;) {
      const int w = i >> 6, last = std::min(sp.e0, (w << 6) + 63);
      uint64_t m = bits[w] >> (i & 63);
      if (last - i < 63) m &= (uint64_t{2} << (last - i)) - 1;
      for (; m != 0; m &= m - 1) {
        const int b = i + __builtin_ctzll(m);
        const __m256i sel = _mm256_cmpgt_epi32(iv, _mm256_set1_epi32(b - 1));
        acc = _mm256_blendv_epi8(acc, Pix(x, offT[b]), sel);
        if constexpr (kCheck) macc = _mm256_blendv_epi8(macc, Area(x, offT[b]), sel);
      }
      i = last + 1;
    }
    Put(x, acc, macc);
  }

  // Sixteen columns at x when none is a tie and they meet at most four breakpoints
  // (mostly at most two: then two blends); false leaves them to the eight-column way.
  LUMI_BLOCK bool Sixteen(int x) const {
    const int32_t* p = idx + (x - x0);
    __m256i iv[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8))};
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(iv[0], iv[1]))) != 0) return false;
    const TSpan sp = Span<2>(x, p[0], p[15], iv);
    if (!sp.narrow) return false;
    const int breaks = __builtin_popcountll(sp.m);
    if (breaks > 4) return false;
    Prefetch(x);
    if (breaks <= 2)
      Blend<2, 2>(x, iv, sp);
    else
      Blend<4, 2>(x, iv, sp);
    return true;
  }

  // Eight columns at x; those with a tie take the exact rule, pixel by pixel.
  LUMI_BLOCK void Eight(int x) const {
    Prefetch(x);
    const int32_t* p = idx + (x - x0);
    __m256i iv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(iv)) != 0) {
      ColumnSample<kCheck>(a, idx, x0, x, x + 8, offT);
      return;
    }
    const TSpan sp = Span<1>(x, p[0], p[7], &iv);
    if (sp.narrow && __builtin_popcountll(sp.m) <= 2)
      Blend<2, 1>(x, &iv, sp);
    else
      BlendAll(x, iv, sp);
  }
};

#undef LUMI_BLOCK

}  // namespace

template <bool kCheck>
__attribute__((target(LUMI_AVX2))) void ColumnBlocksAvx2(const TColumnRun& a, const int32_t* __restrict idx, int x0,
                                                         int lo, int hi, const uint64_t* __restrict bits,
                                                         const int32_t* __restrict offT, int split, bool incA,
                                                         bool incB, int pfRow) {
  const ptrdiff_t dx = a.horizontal ? static_cast<ptrdiff_t>(a.dx) : 0;
  // The rows below are first reached at the crests only, a few lines at a time, which the
  // hardware does not see coming: the next row is fetched ahead along this one.
  const char* const pf = reinterpret_cast<const char*>(a.img + static_cast<ptrdiff_t>(pfRow) * a.W - dx);
  const TBlocks<kCheck> k{a,    idx,  x0,       bits, offT, split, incA, incB, _mm256_set1_epi32(a.k),
                          dx,   a.rem, a.img,   a.mb2, a.my, a.out,  pf};
  // Sixteen columns at once where their indexes span less than the remainder.
  const bool wide = 16 * std::fabs(a.sg) + 2 < a.rem;
  for (int x = lo;; x += 8) {
    if (wide && x + 16 <= hi && k.Sixteen(x)) {
      x += 8;
      continue;
    }
    // The last block ends at hi and may go over columns already done: writing them again
    // writes the same.
    if (x + 8 > hi) {
      if (x >= hi) break;
      x = hi - 8;
    }
    k.Eight(x);
  }
}

template void ColumnBlocksAvx2<true>(const TColumnRun&, const int32_t*, int, int, int, const uint64_t*, const int32_t*,
                                     int, bool, bool, int);
template void ColumnBlocksAvx2<false>(const TColumnRun&, const int32_t*, int, int, int, const uint64_t*,
                                      const int32_t*, int, bool, bool, int);

}  // namespace lumi
