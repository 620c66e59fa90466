#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include <immintrin.h>

#include "engine/uColumnKernels.h"

// The AVX-512 tier of the column kernels. The phase is followed in the same fixed point as
// the AVX2 tier's, sixteen columns at a time, and each column's displacement is looked up
// as a byte with byte permutes over the displacement table; the row is then copied in
// segments of equal displacement, each one masked load and store of up to sixteen pixels.
namespace lumi {

// GCC 12's AVX-512 headers warn about their own deliberately undefined vectors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

__attribute__((target(LUMI_AVX512))) int PhaseDyAvx512(const TPhase64& p, const int8_t* table, int8_t* dy, int n,
                                                       int32_t* ties) {
  static_assert(kByteTableSize == 6 * 64);
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  const __m512i t4 = _mm512_loadu_si512(table + 256), t5 = _mm512_loadu_si512(table + 320);
  const __m512i remFp = _mm512_set1_epi32(p.remFp);
  const __m512i wrapAt = _mm512_set1_epi32(p.remFp + kPhaseHalf);
  const __m512i fracMask = _mm512_set1_epi32((1 << kPhaseBits) - 1);
  const __m512i tol = _mm512_set1_epi32(p.tol), tol2 = _mm512_set1_epi32(2 * p.tol);
  const __m512i rem = _mm512_set1_epi32(p.rem);
  const __m512i step = _mm512_set1_epi32(p.step64);
  // Gathers from two vectors of indexes (at most 360) the low bytes of a's sixteen, then
  // of b's, then their second bytes likewise.
  static constexpr auto kGather = [] {
    std::array<int8_t, 64> g{};
    for (int k = 0; k < 64; ++k) g[Ix(k)] = static_cast<int8_t>(4 * (k & 15) + 64 * ((k >> 4) & 1) + (k >> 5));
    return g;
  }();
  const __m512i gidx = _mm512_loadu_si512(kGather.data());
  __m512i phi[4];
  for (int j = 0; j < 4; ++j) phi[j] = _mm512_loadu_si512(p.lanes + 16 * j);
  int nt = 0;
  for (int i = 0; i < n; i += 64) {
    __m512i r[4];
    uint64_t tie = 0;
    for (int j = 0; j < 4; ++j) {
      r[j] = _mm512_srli_epi32(phi[j], kPhaseBits);
      if (p.negate) r[j] = _mm512_sub_epi32(rem, r[j]);
      const __mmask16 t = _mm512_cmplt_epu32_mask(_mm512_and_si512(_mm512_add_epi32(phi[j], tol), fracMask), tol2);
      tie |= static_cast<uint64_t>(t) << (16 * j);
      phi[j] = _mm512_add_epi32(phi[j], step);
      phi[j] = _mm512_mask_sub_epi32(phi[j], _mm512_cmpge_epu32_mask(phi[j], wrapAt), phi[j], remFp);
    }
    const __m512i ab = _mm512_permutex2var_epi8(r[0], gidx, r[1]), cd = _mm512_permutex2var_epi8(r[2], gidx, r[3]);
    const __m512i lo = _mm512_shuffle_i64x2(ab, cd, 0x44), hi = _mm512_shuffle_i64x2(ab, cd, 0xEE);
    // The index's low seven bits select within a 128-entry table; bit 7 and the second
    // byte tell the table.
    __m512i v = _mm512_permutex2var_epi8(t0, lo, t1);
    v = _mm512_mask_mov_epi8(v, _mm512_movepi8_mask(lo), _mm512_permutex2var_epi8(t2, lo, t3));
    v = _mm512_mask_mov_epi8(v, _mm512_test_epi8_mask(hi, hi), _mm512_permutex2var_epi8(t4, lo, t5));
    if (n - i >= 64) {
      _mm512_storeu_si512(dy + i, v);
    } else {
      const uint64_t valid = _bzhi_u64(~UINT64_C(0), static_cast<unsigned>(n - i));
      _mm512_mask_storeu_epi8(dy + i, valid, v);
      tie &= valid;
    }
    if (tie != 0) [[unlikely]]
      for (; tie != 0; tie &= tie - 1) ties[nt++] = i + static_cast<int>(_tzcnt_u64(tie));
  }
  return nt;
}

__attribute__((target(LUMI_AVX512))) void ColumnBytesAvx512(const double* cosT, double A, int rem, int8_t* bytes,
                                                           int& minDy, int& maxDy) {
  const __m512d av = _mm512_set1_pd(A);
  __m512i lo = _mm512_set1_epi32(INT32_MAX), hi = _mm512_set1_epi32(INT32_MIN);
  for (int i = 0; i < rem; i += 16) {
    // bzhi reads only the low byte of its bit count.
    const uint32_t m = _bzhi_u32(0xFFFF, static_cast<unsigned>(std::min(rem - i, 16)));
    const __mmask8 m0 = static_cast<__mmask8>(m), m1 = static_cast<__mmask8>(m >> 8);
    // Rounds halves to even, as the rules' Round does.
    const __m256i d0 = _mm512_cvtpd_epi32(_mm512_mul_pd(_mm512_maskz_loadu_pd(m0, cosT + i), av));
    const __m256i d1 = _mm512_cvtpd_epi32(_mm512_mul_pd(_mm512_maskz_loadu_pd(m1, cosT + i + 8), av));
    const __m512i d = _mm512_inserti64x4(_mm512_castsi256_si512(d0), d1, 1);
    lo = _mm512_mask_min_epi32(lo, static_cast<__mmask16>(m), lo, d);
    hi = _mm512_mask_max_epi32(hi, static_cast<__mmask16>(m), hi, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm512_cvtepi32_epi8(d));
  }
  bytes[rem] = bytes[0];
  minDy = _mm512_reduce_min_epi32(lo);
  maxDy = _mm512_reduce_max_epi32(hi);
}

namespace {

// Fetches 64 columns of the next row's source row, mask (when it is looked at) and output.
template <bool kMask>
__attribute__((target(LUMI_AVX512), always_inline)) inline void FetchNextRow(const char* src, const char* mask,
                                                                            const char* out, int x) {
  for (int c = 0; c < 256; c += 64) {
    _mm_prefetch(src + 4 * x + c, _MM_HINT_T0);
    __builtin_prefetch(out + 4 * x + c, 1, 3);
  }
  if constexpr (kMask) {
    _mm_prefetch(mask + 2 * x, _MM_HINT_T0);
    _mm_prefetch(mask + 2 * x + 64, _MM_HINT_T0);
  }
}

// Where the displacement changes every few columns, sixteen columns take one gather each
// rather than a load per short segment: the source row of each column's displacement is
// looked up among up to 32 rows (their offsets, less the sideways shift, as 32-bit
// numbers) and the pixels gathered from there; with kCheck the mask values likewise (the
// area table has a spare entry at its end for the second half of the last one's word).
struct TGatherRows {
  __m512i lo, hi;  // the offsets of displacements minDy .. minDy + 31
  __m512i minDy, lanes, k32, k16;
};

template <bool kCheck>
__attribute__((target(LUMI_AVX512), always_inline)) inline void GatherColumns(const TColumnRun& a,
                                                                             const int8_t* dy,
                                                                             const int16_t* my,
                                                                             const TGatherRows& g, int x, int n) {
  for (int j = 0; j < n; j += 16) {
    __mmask16 k = n - j >= 16 ? __mmask16(0xFFFF)
                              : static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(n - j)));
    const __m512i d = _mm512_sub_epi32(_mm512_cvtepi8_epi32(_mm_maskz_loadu_epi8(k, dy + x + j)), g.minDy);
    const __m512i off =
        _mm512_add_epi32(_mm512_permutex2var_epi32(g.lo, d, g.hi), _mm512_add_epi32(_mm512_set1_epi32(x + j), g.lanes));
    const __m512i v = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), k, off, a.img, 4);
    if constexpr (kCheck) {
      const __m512i mv = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), k, off, a.mb2, 2);
      k = _mm512_mask_cmpeq_epi32_mask(k, _mm512_and_si512(mv, _mm512_set1_epi32(0xFFFF)), g.k16);
      k = _mm512_mask_cmpeq_epi32_mask(k, _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(k, my + x + j)), g.k32);
    }
    _mm512_mask_storeu_epi32(a.out + x + j, k, v);
  }
}

// A block of 64 columns whose displacement changes more often than this is gathered.
constexpr int kGatherAbove = 10;

}  // namespace

template <bool kCheck>
__attribute__((target(LUMI_AVX512))) void ColumnSegmentsAvx512(const TColumnRun& a, const int8_t* __restrict dy,
                                                               int lo, int hi, const ptrdiff_t* __restrict rowOff,
                                                               int minDy, int maxDy, int pfRow) {
  const ptrdiff_t dx = a.horizontal ? static_cast<ptrdiff_t>(a.dx) : 0;
  const __m256i kv = _mm256_set1_epi16(a.k);
  // Gathers take 32-bit offsets: the whole picture's must fit.
  const bool gather =
      maxDy - minDy < 32 && static_cast<int64_t>(a.W) * (a.Hm + 1) + 2 * (std::abs(dx) + a.W) < INT32_MAX;
  TGatherRows g{};
  if (gather) {
    alignas(64) int32_t t[32];
    for (int i = 0; i < 32; ++i) t[i] = static_cast<int32_t>(rowOff[std::min(minDy + i, maxDy)]);
    g.lo = _mm512_load_si512(t);
    g.hi = _mm512_load_si512(t + 16);
    g.minDy = _mm512_set1_epi32(minDy);
    g.lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    g.k32 = _mm512_set1_epi32(a.k);
    g.k16 = _mm512_set1_epi32(static_cast<uint16_t>(a.k));
  }
  const TColor32* const img = a.img;
  const int16_t* const mb2 = a.mb2;
  const int16_t* const my = a.my - dx;
  TColor32* const out = a.out;
  // The rows below are first reached at the crests only, a few columns at a time, which
  // the hardware does not see coming; nor does it see the jumps from run to run. So what
  // the next row needs over these columns is fetched along this one, a whole row ahead:
  // its new source row, that row's mask and its output row.
  const char* const pf = reinterpret_cast<const char*>(img + static_cast<ptrdiff_t>(pfRow) * a.W - dx);
  const char* const pfm = reinterpret_cast<const char*>(mb2 + static_cast<ptrdiff_t>(pfRow) * a.W - dx);
  const char* const pfo = reinterpret_cast<const char*>(a.outNext ? a.outNext : out);
  // A segment starts where the displacement changes, and at least every sixteen columns.
  constexpr uint64_t kEvery16 = UINT64_C(0x0001000100010001);
  int x = lo;
  if constexpr (!kCheck) {
    // Far enough from hi, each segment copies sixteen columns whatever its length: the
    // next segment writes its own columns again.
    for (; x + 80 <= hi; x += 64) {
      FetchNextRow<kCheck>(pf, pfm, pfo, x);
      uint64_t m = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(dy + x), _mm512_loadu_si512(dy + x - 1)) | kEvery16;
      if (gather && _mm_popcnt_u64(m) > kGatherAbove) {
        GatherColumns<false>(a, dy, my, g, x, 64);
        continue;
      }
      do {
        const int xs = x + static_cast<int>(_tzcnt_u64(m));
        _mm512_storeu_si512(out + xs, _mm512_loadu_si512(img + rowOff[dy[xs]] + xs));
        m = _blsr_u64(m);
      } while (m != 0);
    }
  }
  for (; x < hi; x += 64) {
    FetchNextRow<kCheck>(pf, pfm, pfo, x);
    const __m512i cur = _mm512_loadu_si512(dy + x), prev = _mm512_loadu_si512(dy + x - 1);
    uint64_t m = _mm512_cmpneq_epi8_mask(cur, prev) | kEvery16;
    const int lim = std::min(64, hi - x);
    if (lim < 64) m = _bzhi_u64(m, static_cast<unsigned>(lim));
    if (gather && _mm_popcnt_u64(m) > kGatherAbove) {
      GatherColumns<kCheck>(a, dy, my, g, x, lim);
      continue;
    }
    int j = 0;
    for (m = _blsr_u64(m);; m = _blsr_u64(m)) {
      const int e = m != 0 ? static_cast<int>(_tzcnt_u64(m)) : lim;
      const int xs = x + j;
      const __mmask16 km = static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(e - j)));
      const ptrdiff_t o = rowOff[dy[xs]] + xs;
      const __m512i v = _mm512_maskz_loadu_epi32(km, img + o);
      __mmask16 ks = km;
      if constexpr (kCheck) {
        ks = _mm256_mask_cmpeq_epi16_mask(ks, _mm256_maskz_loadu_epi16(km, mb2 + o), kv);
        ks = _mm256_mask_cmpeq_epi16_mask(ks, _mm256_maskz_loadu_epi16(km, my + xs), kv);
      }
      _mm512_mask_storeu_epi32(out + xs, ks, v);
      if (m == 0) break;
      j = e;
    }
  }
}

template void ColumnSegmentsAvx512<true>(const TColumnRun&, const int8_t*, int, int, const ptrdiff_t*, int, int, int);
template void ColumnSegmentsAvx512<false>(const TColumnRun&, const int8_t*, int, int, const ptrdiff_t*, int, int,
                                          int);

// The exact rule, eight ties at a time: the same double operations in the same order as
// ColumnPixel, so the same roundings. Columns in [inLo, inHi) count as covered. A group
// with a phase or displacement too large for the rounding-constant trick, a phase past
// 32 bits or a remainder past a turn goes to ColumnPixel itself.
__attribute__((target(LUMI_AVX512))) void ColumnTiesAvx512(const TColumnRun& a, const int32_t* ties, int n,
                                                          bool covered, int inLo, int inHi) {
  // Gathers take 32-bit offsets: the whole picture's must fit.
  const bool fits = static_cast<int64_t>(a.W) * (a.Hm + 1) < INT32_MAX && a.rem <= kTurn && a.rem > 0 &&
                    a.dx > -INT32_MAX / 2 && a.dx < INT32_MAX / 2;
  int i = 0;
  if (fits) {
    const __m512d q = _mm512_set1_pd(a.q), two = _mm512_set1_pd(2.0), hy = _mm512_set1_pd(a.hy);
    const __m512d hd = _mm512_set1_pd(a.hd), C = _mm512_set1_pd(a.C), A = _mm512_set1_pd(a.A);
    const __m512d magic = _mm512_set1_pd(kRoundMagic), remD = _mm512_set1_pd(a.rem);
    const __m512d phaseLim = _mm512_set1_pd(2e15), dyLim = _mm512_set1_pd(2e9), u32Lim = _mm512_set1_pd(4294967295.0);
    const __m256i W1 = _mm256_set1_epi32(a.W - 1), Wv = _mm256_set1_epi32(a.W), Hm = _mm256_set1_epi32(a.Hm);
    const __m256i yv = _mm256_set1_epi32(a.y), zero = _mm256_setzero_si256();
    const __m256i dxv = _mm256_set1_epi32(a.horizontal ? static_cast<int32_t>(a.dx) : 0);
    const __m256i k32 = _mm256_set1_epi32(a.k), lo16 = _mm256_set1_epi32(0xFFFF);
    const __m256i k16 = _mm256_set1_epi32(static_cast<uint16_t>(a.k));
    const __m256i inL = _mm256_set1_epi32(inLo), inH = _mm256_set1_epi32(inHi);
    for (; i < n; i += 8) {
      const __mmask8 m = n - i >= 8 ? __mmask8(0xFF) : static_cast<__mmask8>((1u << (n - i)) - 1);
      const __m256i x = _mm256_maskz_loadu_epi32(m, ties + i);
      const __m256i u = a.fromRight ? _mm256_sub_epi32(W1, x) : x;
      __m512d t = _mm512_mul_pd(_mm512_cvtepi32_pd(u), q);
      t = _mm512_div_pd(t, two);
      t = _mm512_mul_pd(t, hy);
      t = _mm512_div_pd(t, hd);
      t = _mm512_add_pd(t, C);
      if (_mm512_mask_cmp_pd_mask(m, _mm512_abs_pd(t), phaseLim, _CMP_NLT_UQ)) break;
      // The rounded phase; its magnitude's remainder by rem (exact: both below 2^53).
      __m512d pc = _mm512_sub_pd(_mm512_add_pd(t, magic), magic);
      pc = _mm512_abs_pd(pc);
      if (_mm512_mask_cmp_pd_mask(m, pc, u32Lim, _CMP_GT_OQ)) break;
      const __m512d quot = _mm512_roundscale_pd(_mm512_div_pd(pc, remD), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
      const __m256i idx = _mm512_cvttpd_epi32(_mm512_sub_pd(pc, _mm512_mul_pd(quot, remD)));
      __m512d d = _mm512_mul_pd(_mm512_mask_i32gather_pd(_mm512_setzero_pd(), m, idx, a.cosT, 8), A);
      // Kept from being fused with the addition below: the scalar rule rounds the product.
      __asm__("" : "+v"(d));
      if (_mm512_mask_cmp_pd_mask(m, _mm512_abs_pd(d), dyLim, _CMP_NLT_UQ)) break;
      const __m256i dy = _mm512_cvtpd_epi32(_mm512_sub_pd(_mm512_add_pd(d, magic), magic));
      const __m256i srcY = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(yv, dy), zero), Hm);
      const __m256i srcX =
          a.horizontal ? _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(x, dxv), zero), W1) : x;
      const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(srcY, Wv), srcX);
      __mmask8 w = m;
      if (!covered) {
        // The mask is looked at only outside the stretch every reachable row holds: its
        // rows are cache misses of their own.
        const __mmask8 in = _mm256_mask_cmpge_epi32_mask(_mm256_cmplt_epi32_mask(x, inH), x, inL);
        __mmask8 c = m & ~in;
        const __m256i mo = _mm256_mmask_i32gather_epi32(zero, c, off, a.mb2, 2);
        c = _mm256_mask_cmpeq_epi32_mask(c, _mm256_and_si256(mo, lo16), k16);
        const __m256i my = _mm256_mmask_i32gather_epi32(zero, c, srcX, a.my, 2);
        c = _mm256_mask_cmpeq_epi32_mask(c, _mm256_srai_epi32(_mm256_slli_epi32(my, 16), 16), k32);
        w = (m & in) | c;
      }
      const __m256i v = _mm256_mmask_i32gather_epi32(zero, w, off, a.img, 4);
      _mm256_mask_i32scatter_epi32(a.out, w, x, v, 4);
    }
  }
  for (; i < n; ++i) ColumnPixel(a, ties[i], covered || (ties[i] >= inLo && ties[i] < inHi));
}

#pragma GCC diagnostic pop

}  // namespace lumi
