#include "engine/uAnimEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "core/uMath.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uClockOverlay.h"
#include "engine/uObjectOverlay.h"
#include "engine/uWeatherOverlay.h"
#include "objects/uObject.h"
#include "project/uMaskCodec.h"
#include "project/uZQProject.h"

namespace lumi {
namespace {

inline int64_t Round64(double v) {
  double r = std::nearbyint(v);
  if (!(r > -9.2e18 && r < 9.2e18)) return r > 0 ? INT64_C(9200000000000000000) : (r < 0 ? -INT64_C(9200000000000000000) : 0);
  return static_cast<int64_t>(r);
}

// |p rem m| rem 360 for a 64-bit phase: the absolute value of a remainder with the
// dividend's sign is the remainder of the absolute value.
inline int PhaseIndex(int64_t p, int32_t rem) {
  uint64_t a = p < 0 ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
  if (a <= UINT32_MAX) {  // 32-bit division is several times faster
    const uint32_t r = static_cast<uint32_t>(a) % static_cast<uint32_t>(rem);
    return static_cast<int>(r < 360 ? r : r % 360u);
  }
  return static_cast<int>((a % static_cast<uint64_t>(rem)) % 360u);
}

inline int Clamp(int64_t v, int hi) { return static_cast<int>(v < 0 ? 0 : (v > hi ? hi : v)); }

// Adding this to a double below 2^51 in magnitude and taking it away again rounds it to
// the nearest integer, halves to even, in the default rounding mode; far cheaper than
// nearbyint in a pixel loop.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 * 2^52

// What the processor has, up to what SetVectorKernels allows.
int BestKernels(TVectorKernels allowed) {
  __builtin_cpu_init();  // static initialisation may run before libgcc's own
  int level = 0;
  if (__builtin_cpu_supports("avx2")) {
    level = 1;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2"))
      level = 2;
  }
  return std::min(level, static_cast<int>(allowed));
}
int g_kernels = BestKernels(TVectorKernels::vkAvx512);

// One run of a wave set whose vertical phase follows the column.
struct TColumnRun {
  double q, hy, hd, C, A;
  double sg;  // phase change per column, left to right
  int32_t rem;
  const double* cosT;
  int W, Hm, y;
  int16_t k;
  int64_t dx;
  bool horizontal, fromRight;
  const int16_t* mb2;  // the whole area table, rows of W
  const int16_t* my;   // its row y
  const TColor32* img; // the sampled picture, rows of W
  TColor32* out;       // Result row y
};

// Round64 and Round without the library call where the value is small enough for the
// rounding-constant trick (the same result, halves to even).
inline int64_t Round64Fast(double v) {
  return std::fabs(v) < 2e15 ? static_cast<int64_t>((v + kRoundMagic) - kRoundMagic) : Round64(v);
}
inline int RoundFast(double v) {
  return std::fabs(v) < 2e9 ? static_cast<int>((v + kRoundMagic) - kRoundMagic) : Round(v);
}

// The exact rule for one pixel. covered: row y and every source row the rule can reach
// hold the set over the sampled columns, so the mask needs no look (nor a cache miss).
__attribute__((noinline)) void ColumnPixel(const TColumnRun& a, int x, bool covered = false) {
  const int u = a.fromRight ? a.W - 1 - x : x;
  const int64_t pc = Round64Fast(static_cast<double>(u) * a.q / 2 * a.hy / a.hd + a.C);
  const int dy = RoundFast(a.cosT[PhaseIndex(pc, a.rem)] * a.A);
  const int srcY = Clamp(static_cast<int64_t>(a.y) + dy, a.Hm);
  const int srcX = a.horizontal ? Clamp(x - a.dx, a.W - 1) : x;
  const size_t off = static_cast<size_t>(srcY) * static_cast<size_t>(a.W) + static_cast<size_t>(srcX);
  if (covered || (a.my[srcX] == a.k && a.mb2[off] == a.k)) a.out[x] = a.img[off];
}

// Phase indexes of a stretch of columns. The phase reduced modulo the remainder is
// carried in 21-bit fixed point, eight columns at a time; out[i] = its rounded value r
// (or rem - r where the phase is negative), or -1 where the fraction lies so near one
// half that only the exact rule can tell the rounding.
struct TPhaseStretch {
  int32_t lanes[8];  // fixed-point phase of the first eight columns, each in [0, rem << 21)
  int32_t step8;     // phase advance over eight columns, in [0, rem << 21)
  int32_t step16;    // and over sixteen
  int32_t remFp;     // rem << 21
  int32_t tol;       // fixed-point distance from one half that counts as a tie
  int32_t rem;
  bool negate;
};
constexpr int kPhaseBits = 21;
constexpr int kColBitWords = 13;  // bits for phase indexes 0..2 x 360, and a spare word

__attribute__((target("avx2"))) void PhaseIndexesAvx2(const TPhaseStretch& p, int32_t* out, int n) {
  const __m256i remFp = _mm256_set1_epi32(p.remFp);
  const __m256i remFpM1 = _mm256_set1_epi32(p.remFp - 1);
  const __m256i half = _mm256_set1_epi32(1 << (kPhaseBits - 1));
  const __m256i fracMask = _mm256_set1_epi32((1 << kPhaseBits) - 1);
  const __m256i tol = _mm256_set1_epi32(p.tol);
  const __m256i rem = _mm256_set1_epi32(p.rem);
  const __m256i minus1 = _mm256_set1_epi32(-1);
#define LUMI_WRAP(v) _mm256_sub_epi32((v), _mm256_and_si256(_mm256_cmpgt_epi32((v), remFpM1), remFp))
  const bool negate = p.negate;
  auto index = [=](__m256i phi) __attribute__((target("avx2"))) {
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

// Samples columns [lo, hi) of a column run from the phase indexes: off[i] is the offset
// of the source row for phase index i, less the sideways shift. Without kCheck every
// source row and row y belong to the area over these columns.
template <bool kCheck>
void ColumnSample(const TColumnRun& a, const int32_t* __restrict idx, int x0, int lo, int hi,
                  const int32_t* __restrict off) {
  const int16_t k = a.k;
  const int64_t dx = a.horizontal ? a.dx : 0;
  for (int x = lo; x < hi; ++x) {
    const int32_t i = idx[x - x0];
    if (i < 0) {
      ColumnPixel(a, x);
      continue;
    }
    const ptrdiff_t o = static_cast<ptrdiff_t>(off[i]) + x;
    if constexpr (kCheck) {
      const bool take = (a.my[x - dx] == k) & (a.mb2[o] == k);
      a.out[x] = take ? a.img[o] : a.out[x];
    } else {
      a.out[x] = a.img[o];
    }
  }
}

// Per row tables of the column kernel, for every phase index 0..2 rem (index i + rem
// repeats i, so that a stretch of columns whose index wraps past rem reads on without a
// jump): the displacement, its least and greatest value, and the set of indexes i whose
// displacement differs from that of i - 1 (bit i of bits). dyT has room for eight more.
__attribute__((target("avx2"))) void ColumnTablesAvx2(const double* cosT, double A, int rem, int32_t* dyT,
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
  std::memcpy(dyT + rem + 1, dyT + 1, static_cast<size_t>(rem) * sizeof(int32_t));
  for (int i = 2 * rem + 1; i < 2 * rem + 9; ++i) dyT[i] = dyT[2 * rem];
  for (int w = 0; w <= rem >> 6; ++w)
    for (uint64_t m = bits[w]; m != 0; m &= m - 1) {
      const int i = (w << 6) + __builtin_ctzll(m) + rem;
      bits[i >> 6] |= uint64_t{1} << (i & 63);
    }
}

// True when amplitude A gives the displacements dyT[0..rem) (rounded as the tables are).
__attribute__((target("avx2"))) bool ColumnTableSame(const double* cosT, double A, int rem, const int32_t* dyT) {
  int32_t diff = 0;
  for (int i = 0; i < rem; ++i) {
    const double v = cosT[i] * A;
    diff |= static_cast<int32_t>((v + kRoundMagic) - kRoundMagic) ^ dyT[i];
  }
  return diff == 0;
}

// Offset of the source pixel of every phase index 0..2 rem from its column: the displaced
// row, clamped, less the sideways shift.
__attribute__((target("avx2"))) void ColumnOffsetsAvx2(const int32_t* dyT, int rem, int y, int Hm, int W, int dx,
                                                       int32_t* offT) {
  for (int i = 0; i <= 2 * rem; ++i) {
    int32_t sy = y + dyT[i];
    sy = sy < 0 ? 0 : sy;
    sy = sy > Hm ? Hm : sy;
    offT[i] = sy * W - dx;
  }
}

// Samples columns [lo, hi) of a column run, sixteen or eight at a time. Within such a
// block the phase index moves by less than the remainder, monotonically (rising when
// inc), wrapping past rem at most once; the lanes below the wrap read on at index + rem,
// so the block holds one interval [s0, e0] of indexes. The displacement is constant
// between the breakpoints in bits: each block is one load of a source row per
// displacement met, blended by comparing the indexes with the breakpoints. Blocks holding
// an index only the exact rule can tell take it pixel by pixel. Columns before split rise
// with incA, the others with incB (the two signs of the phase). hi - lo is 8 or more.
template <bool kCheck>
__attribute__((target("avx2"))) void ColumnBlocksAvx2(const TColumnRun& a, const int32_t* __restrict idx, int x0,
                                                      int lo, int hi, const uint64_t* __restrict bits,
                                                      const int32_t* __restrict offT, int split, bool incA,
                                                      bool incB, int pfRow) {
  const __m256i kv = _mm256_set1_epi32(a.k);
  const ptrdiff_t dx = a.horizontal ? static_cast<ptrdiff_t>(a.dx) : 0;
  const ptrdiff_t W = a.W;
  const int rem = a.rem;
  // Locals, so that the stores to the row need not reload them.
  const TColor32* const img = a.img;
  const int16_t* const mb2 = a.mb2;
  const int16_t* const my = a.my;
  TColor32* const outRow = a.out;
  // The rows below are first reached at the crests only, a few lines at a time, which the
  // hardware does not see coming: the next row is fetched ahead along this one.
  const char* const pf = reinterpret_cast<const char*>(img + static_cast<ptrdiff_t>(pfRow) * W - dx);

  auto put = [&](int x, __m256i acc, __m256i macc) __attribute__((target("avx2"))) {
    __m256i* out = reinterpret_cast<__m256i*>(outRow + x);
    if constexpr (kCheck) {
      const __m256i own = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(my + (x - dx))));
      const __m256i take = _mm256_and_si256(_mm256_cmpeq_epi32(macc, kv), _mm256_cmpeq_epi32(own, kv));
      _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), acc, take));
    } else {
      (void)macc;
      _mm256_storeu_si256(out, acc);
    }
  };
  auto pix = [&](int x, ptrdiff_t o) __attribute__((target("avx2"))) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(img + x + o));
  };
  auto area = [&](int x, ptrdiff_t o) __attribute__((target("avx2"))) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mb2 + x + o)));
  };
  // The interval of a block from its first and last index f, l; iv gets the unwrapped
  // indexes.
  struct TSpan {
    int s0, e0;
    uint64_t m;  // breakpoints in (s0, e0], bit 0 for s0 + 1, when e0 - s0 < 64
    bool narrow;
  };
  auto span = [&](int x, int f, int l, __m256i& iv0, __m256i& iv1, bool two) __attribute__((target("avx2"))) {
    const int mn = std::min(f, l), mx = std::max(f, l);
    const bool wrapped = (x < split ? incA : incB) ? l < f : l > f;
    const __m256i add = _mm256_set1_epi32(wrapped ? rem : 0), lim = _mm256_set1_epi32(mn + 1);
    iv0 = _mm256_add_epi32(iv0, _mm256_and_si256(_mm256_cmpgt_epi32(lim, iv0), add));
    if (two) iv1 = _mm256_add_epi32(iv1, _mm256_and_si256(_mm256_cmpgt_epi32(lim, iv1), add));
    TSpan r;
    r.s0 = wrapped ? mx : mn;
    r.e0 = wrapped ? mn + rem : mx;
    const int i0 = r.s0 + 1, len = r.e0 - r.s0, w0 = i0 >> 6, sh = i0 & 63;
    uint64_t m = (bits[w0] >> sh) | ((bits[w0 + 1] << 1) << (63 - sh));
    r.m = m & ((uint64_t{1} << (len & 63)) - 1);
    r.narrow = len < 64;
    return r;
  };

  // Sixteen columns at once where their indexes span less than the remainder.
  const bool wide = 16 * std::fabs(a.sg) + 2 < rem;
  for (int x = lo;; x += 8) {
    if (wide && x + 16 <= hi) {
      const int32_t* p = idx + (x - x0);
      __m256i iv0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      __m256i iv1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
      if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(iv0, iv1))) == 0) {
        const TSpan sp = span(x, p[0], p[15], iv0, iv1, true);
        // Mostly at most two breakpoints: then two blends whatever their number, so that
        // the branches stay predictable.
        if (sp.narrow && __builtin_popcountll(sp.m) <= 2) {
          _mm_prefetch(pf + 4 * x + 256, _MM_HINT_T0);
          const int b1 = sp.s0 + 1 + __builtin_ctzll(sp.m | (uint64_t{1} << 63));
          const int b2 = sp.s0 + 1 + __builtin_ctzll((sp.m & (sp.m - 1)) | (uint64_t{1} << 63));
          // Without a breakpoint b lies beyond e0: no lane takes it, any row will do.
          const ptrdiff_t o0 = offT[sp.s0], o1 = offT[std::min(b1, sp.e0)], o2 = offT[std::min(b2, sp.e0)];
          const __m256i c1 = _mm256_set1_epi32(b1 - 1), c2 = _mm256_set1_epi32(b2 - 1);
          const __m256i m10 = _mm256_cmpgt_epi32(iv0, c1), m20 = _mm256_cmpgt_epi32(iv0, c2);
          const __m256i m11 = _mm256_cmpgt_epi32(iv1, c1), m21 = _mm256_cmpgt_epi32(iv1, c2);
          const __m256i a0 = _mm256_blendv_epi8(_mm256_blendv_epi8(pix(x, o0), pix(x, o1), m10), pix(x, o2), m20);
          const __m256i a1 =
              _mm256_blendv_epi8(_mm256_blendv_epi8(pix(x + 8, o0), pix(x + 8, o1), m11), pix(x + 8, o2), m21);
          __m256i k0 = a0, k1 = a1;
          if constexpr (kCheck) {
            k0 = _mm256_blendv_epi8(_mm256_blendv_epi8(area(x, o0), area(x, o1), m10), area(x, o2), m20);
            k1 = _mm256_blendv_epi8(_mm256_blendv_epi8(area(x + 8, o0), area(x + 8, o1), m11), area(x + 8, o2), m21);
          }
          put(x, a0, k0);
          put(x + 8, a1, k1);
          x += 8;
          continue;
        }
        // Three or four: four blends.
        if (sp.narrow && __builtin_popcountll(sp.m) <= 4) {
          _mm_prefetch(pf + 4 * x + 256, _MM_HINT_T0);
          uint64_t m = sp.m;
          __m256i a0 = pix(x, offT[sp.s0]), a1 = pix(x + 8, offT[sp.s0]);
          __m256i k0 = a0, k1 = a1;
          if constexpr (kCheck) {
            k0 = area(x, offT[sp.s0]);
            k1 = area(x + 8, offT[sp.s0]);
          }
#pragma GCC unroll 4
          for (int j = 0; j < 4; ++j) {
            const int b = sp.s0 + 1 + __builtin_ctzll(m | (uint64_t{1} << 63));
            m &= m - 1;
            const ptrdiff_t o = offT[std::min(b, sp.e0)];
            const __m256i c = _mm256_set1_epi32(b - 1);
            const __m256i s0 = _mm256_cmpgt_epi32(iv0, c), s1 = _mm256_cmpgt_epi32(iv1, c);
            a0 = _mm256_blendv_epi8(a0, pix(x, o), s0);
            a1 = _mm256_blendv_epi8(a1, pix(x + 8, o), s1);
            if constexpr (kCheck) {
              k0 = _mm256_blendv_epi8(k0, area(x, o), s0);
              k1 = _mm256_blendv_epi8(k1, area(x + 8, o), s1);
            }
          }
          if constexpr (!kCheck) {
            k0 = a0;
            k1 = a1;
          }
          put(x, a0, k0);
          put(x + 8, a1, k1);
          x += 8;
          continue;
        }
      }
    }
    // The last block ends at hi and may go over columns already done: writing them again
    // writes the same.
    if (x + 8 > hi) {
      if (x >= hi) break;
      x = hi - 8;
    }
    _mm_prefetch(pf + 4 * x + 256, _MM_HINT_T0);
    const int32_t* p = idx + (x - x0);
    __m256i iv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(iv)) != 0) {
      ColumnSample<kCheck>(a, idx, x0, x, x + 8, offT);
      continue;
    }
    __m256i unused = iv;
    const TSpan sp = span(x, p[0], p[7], iv, unused, false);
    if (sp.narrow && __builtin_popcountll(sp.m) <= 2) {
      const int b1 = sp.s0 + 1 + __builtin_ctzll(sp.m | (uint64_t{1} << 63));
      const int b2 = sp.s0 + 1 + __builtin_ctzll((sp.m & (sp.m - 1)) | (uint64_t{1} << 63));
      const ptrdiff_t o0 = offT[sp.s0], o1 = offT[std::min(b1, sp.e0)], o2 = offT[std::min(b2, sp.e0)];
      const __m256i m1 = _mm256_cmpgt_epi32(iv, _mm256_set1_epi32(b1 - 1));
      const __m256i m2 = _mm256_cmpgt_epi32(iv, _mm256_set1_epi32(b2 - 1));
      const __m256i v = _mm256_blendv_epi8(_mm256_blendv_epi8(pix(x, o0), pix(x, o1), m1), pix(x, o2), m2);
      __m256i k = v;
      if constexpr (kCheck) k = _mm256_blendv_epi8(_mm256_blendv_epi8(area(x, o0), area(x, o1), m1), area(x, o2), m2);
      put(x, v, k);
      continue;
    }
    __m256i acc = pix(x, offT[sp.s0]);
    __m256i macc = kCheck ? area(x, offT[sp.s0]) : acc;
    // Every breakpoint b in (s0, e0]: the lanes at b or above take b's source row.
    for (int i = sp.s0 + 1; i <= sp.e0;) {
      const int w = i >> 6, last = std::min(sp.e0, (w << 6) + 63);
      uint64_t m = bits[w] >> (i & 63);
      if (last - i < 63) m &= (uint64_t{2} << (last - i)) - 1;
      for (; m != 0; m &= m - 1) {
        const int b = i + __builtin_ctzll(m);
        const __m256i sel = _mm256_cmpgt_epi32(iv, _mm256_set1_epi32(b - 1));
        acc = _mm256_blendv_epi8(acc, pix(x, offT[b]), sel);
        if constexpr (kCheck) macc = _mm256_blendv_epi8(macc, area(x, offT[b]), sel);
      }
      i = last + 1;
    }
    put(x, acc, macc);
  }
}


// The AVX-512 column kernel. The phase is followed in the same fixed point as above,
// sixteen columns at a time, and each column's displacement is looked up as a byte with
// byte permutes over the displacement table; the row is then copied in segments of equal
// displacement, each one masked load and store of up to sixteen pixels.
#define LUMI_AVX512 "avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2,prfchw"
// GCC 12's AVX-512 headers warn about their own deliberately undefined vectors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

struct TPhase64 {
  int32_t lanes[64];  // fixed-point phase plus one half of the first 64 columns, in [half, remFp + half)
  int32_t step64;     // phase advance over 64 columns, in [0, remFp)
  int32_t remFp;      // rem << 21
  int32_t tol;        // fixed-point distance from one half that counts as a tie
  int32_t rem;
  bool negate;        // the phase is negative: index rem - r
};

// dy[i] = table[rounded phase index] for n columns, 64 at a time; answers how many
// columns lie so near a half that only the exact rule can tell their index, and lists
// them in ties.
__attribute__((target(LUMI_AVX512))) int PhaseDyAvx512(const TPhase64& p, const int8_t* table, int8_t* dy, int n,
                                                       int32_t* ties) {
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  const __m512i t4 = _mm512_loadu_si512(table + 256), t5 = _mm512_loadu_si512(table + 320);
  const __m512i remFp = _mm512_set1_epi32(p.remFp);
  const __m512i wrapAt = _mm512_set1_epi32(p.remFp + (1 << (kPhaseBits - 1)));
  const __m512i fracMask = _mm512_set1_epi32((1 << kPhaseBits) - 1);
  const __m512i tol = _mm512_set1_epi32(p.tol), tol2 = _mm512_set1_epi32(2 * p.tol);
  const __m512i rem = _mm512_set1_epi32(p.rem);
  const __m512i step = _mm512_set1_epi32(p.step64);
  // Gathers from two vectors of indexes (at most 360) the low bytes of a's sixteen, then
  // of b's, then their second bytes likewise.
  static constexpr auto kGather = [] {
    std::array<int8_t, 64> g{};
    for (int k = 0; k < 64; ++k) g[static_cast<size_t>(k)] = static_cast<int8_t>(4 * (k & 15) + 64 * ((k >> 4) & 1) + (k >> 5));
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

// The byte table of amplitude A: bytes[i] = Round(cos(i) A) for i in [0, rem), bytes[rem]
// = bytes[0], with the least and greatest value (bytes are meant only when both lie
// within -127..127).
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

// Copies columns [lo, hi) of a column run in segments of equal displacement: rowOff[d] is
// the offset of the source row for displacement d, less the sideways shift. Without
// kCheck every source row and row y belong to the area over these columns. dy must be
// readable from lo - 1 to hi + 63.
template <bool kCheck>
__attribute__((target(LUMI_AVX512))) void ColumnSegmentsAvx512(const TColumnRun& a, const int8_t* __restrict dy,
                                                               int lo, int hi, const ptrdiff_t* __restrict rowOff,
                                                               int pfRow) {
  const ptrdiff_t dx = a.horizontal ? static_cast<ptrdiff_t>(a.dx) : 0;
  const __m256i kv = _mm256_set1_epi16(a.k);
  const TColor32* const img = a.img;
  const int16_t* const mb2 = a.mb2;
  const int16_t* const my = a.my - dx;
  TColor32* const out = a.out;
  // The rows below are first reached at the crests only, a few columns at a time, which
  // the hardware does not see coming: the next row is fetched ahead along this one.
  const char* const pf = reinterpret_cast<const char*>(img + static_cast<ptrdiff_t>(pfRow) * a.W - dx);
  // A segment starts where the displacement changes, and at least every sixteen columns.
  constexpr uint64_t kEvery16 = UINT64_C(0x0001000100010001);
  int x = lo;
  if constexpr (!kCheck) {
    // Far enough from hi, each segment copies sixteen columns whatever its length: the
    // next segment writes its own columns again.
    for (; x + 80 <= hi; x += 64) {
      for (int c = 0; c < 256; c += 64) {
        _mm_prefetch(pf + 4 * x + 1024 + c, _MM_HINT_T0);
        __builtin_prefetch(reinterpret_cast<char*>(out + x) + 1024 + c, 1, 3);
      }
      uint64_t m = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(dy + x), _mm512_loadu_si512(dy + x - 1)) | kEvery16;
      do {
        const int xs = x + static_cast<int>(_tzcnt_u64(m));
        _mm512_storeu_si512(out + xs, _mm512_loadu_si512(img + rowOff[dy[xs]] + xs));
        m = _blsr_u64(m);
      } while (m != 0);
    }
  }
  for (; x < hi; x += 64) {
    for (int c = 0; c < 256; c += 64) {
      _mm_prefetch(pf + 4 * x + 1024 + c, _MM_HINT_T0);
      __builtin_prefetch(reinterpret_cast<char*>(out + x) + 1024 + c, 1, 3);
    }
    const __m512i cur = _mm512_loadu_si512(dy + x), prev = _mm512_loadu_si512(dy + x - 1);
    uint64_t m = _mm512_cmpneq_epi8_mask(cur, prev) | kEvery16;
    const int lim = std::min(64, hi - x);
    if (lim < 64) m = _bzhi_u64(m, static_cast<unsigned>(lim));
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

#pragma GCC diagnostic pop

}  // namespace

void SetVectorKernels(TVectorKernels allowed) { g_kernels = BestKernels(allowed); }

TAnimEngine::TAnimEngine()
    : FObjectOverlay(std::make_unique<TObjectOverlay>(*this)),
      FWeatherOverlay(std::make_unique<TWeatherOverlay>(*this)),
      FClockOverlay(std::make_unique<TClockOverlay>(*this)),
      FOverlays{FObjectOverlay.get(), FWeatherOverlay.get(), FClockOverlay.get()} {
  for (int i = 0; i <= 360; ++i) FArrCos[static_cast<size_t>(i)] = std::cos(i * M_PI / 180.0);
}

TAnimEngine::~TAnimEngine() = default;

void TAnimEngine::SetProject(TProject* project) {
  FProject = project;
  FImage = &project->Image();
  FMask = &project->Mask();
  FWaveParams = project->WaveParams();
  FObjects = &project->Objects();
  FMasterSpeed = project->MasterSpeed();
}

bool TAnimEngine::HasOverlays() const {
  return std::any_of(FOverlays.begin(), FOverlays.end(), [](const TOverlay* o) { return o->Active(); });
}

TClock& TAnimEngine::Clock() { return FClockOverlay->Clock(); }
TSnow* TAnimEngine::Snow() const { return FWeatherOverlay->Snow(); }
TRain* TAnimEngine::Rain() const { return FWeatherOverlay->Rain(); }

TBitmap32& TAnimEngine::GetRenderResult() { return HasOverlays() ? FAdvResult : FResult; }

void TAnimEngine::InitRender() {
  if (FProject == nullptr) return;
  FTick = GetTickCount();
  FWidth = FImage->Width();
  FHeight = FImage->Height();
  FResult.SetSize(FWidth, FHeight);
  // The frame composed inside InitRender is presented before the next RenderNext: its dry
  // land must be the picture, not the empty bitmap.
  if (!FResult.Empty()) std::memcpy(FResult.Bits(), FImage->Bits(), FResult.ByteSize());

  if (FProject->Weather().WeatherType() > 0 || FObjects->Count() > 0 || ShowClock)
    FAdvResult.SetSize(FWidth, FHeight);

  Randomize();
  FCounter.fill(0);

  FMirror = false;
  for (int i = 0; i < kWaveSetCount; ++i) FMirror = FMirror || FWaveParams[static_cast<size_t>(i)]->Mirror();
  if (FMirror) FImgMirror.Assign(*FImage);

  // A mask of another size than the picture (a hand-edited or foreign project) is fitted
  // to the picture so that every table below has the picture's rows and columns.
  FMask = &FProject->Mask();
  if (FMask->Width() != FWidth || FMask->Height() != FHeight) {
    FMaskFit.SetSize(FWidth, FHeight);
    StretchNearest(*FMask, FMaskFit);
    FMask = &FMaskFit;
  }

  const size_t h = static_cast<size_t>(FHeight);
  FMaskBuff.resize(h);
  FImgBuff.resize(h);
  FMirrorBuff.resize(FMirror ? h : 0);
  for (int y = 0; y < FHeight; ++y) {
    FMaskBuff[static_cast<size_t>(y)] = FMask->ScanLine(y);
    FImgBuff[static_cast<size_t>(y)] = FImage->ScanLine(y);
    if (FMirror) FMirrorBuff[static_cast<size_t>(y)] = FImgMirror.ScanLine(y);
  }
  if (FMirror) BuildMirror();

  RefreshMask();
  RefreshDistortion();

  const TRect all{0, 0, FWidth, FHeight};
  for (int i = 0; i < FObjects->Count(); ++i) {
    TAnimObject* o = FObjects->Objects(i);
    o->SetDisplayRect(all);
    o->SetImgWidth(FProject->OrgWidth);
    o->SetImgHeight(FProject->OrgHeight);
    o->Play();
  }

  for (TOverlay* o : FOverlays) o->Init(FWidth, FHeight);
  SetWeatherActive(FWeatherEnable);
  RenderNext();
  if (!FResult.Empty()) std::memcpy(FResult.Bits(), FImage->Bits(), FResult.ByteSize());
}

void TAnimEngine::RefreshMask() {
  const int W = FWidth, H = FHeight;
  FMaskBuff2Data.assign(static_cast<size_t>(W) * static_cast<size_t>(H), -1);
  FMaskBuff2.resize(static_cast<size_t>(H));
  FScratch.resize(static_cast<size_t>(W));
  FDyBytes.assign(static_cast<size_t>(W) + 192, 0);
  FTies.resize(static_cast<size_t>(W));
  FTieOld.resize(static_cast<size_t>(W));
  for (int k = 0; k < 9; ++k) {
    FSMaskY[static_cast<size_t>(k)] = 50000;
    FEMaskY[static_cast<size_t>(k)] = 0;
  }
  FRuns.clear();
  FRowRuns.assign(static_cast<size_t>(H) + 1, 0);
  for (int y = 0; y < H; ++y) {
    int16_t* row = FMaskBuff2Data.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
    FMaskBuff2[static_cast<size_t>(y)] = row;
    const TColor32* m = FMaskBuff[static_cast<size_t>(y)];
    FRowRuns[static_cast<size_t>(y)] = static_cast<int32_t>(FRuns.size());
    for (int x = 0; x < W; ++x) {
      int a = MaskColorToIndex(m[x]);
      if (a > 0) {
        FSMaskY[static_cast<size_t>(a - 1)] = std::min(FSMaskY[static_cast<size_t>(a - 1)], y);
        FEMaskY[static_cast<size_t>(a - 1)] = std::max(FEMaskY[static_cast<size_t>(a - 1)], y);
        if (!FRuns.empty() && static_cast<size_t>(FRowRuns[static_cast<size_t>(y)]) < FRuns.size() &&
            FRuns.back().K == a - 1 && FRuns.back().X1 == x)
          FRuns.back().X1 = x + 1;
        else
          FRuns.push_back({x, x + 1, a - 1});
      }
      row[x] = static_cast<int16_t>(a - 1);
    }
  }
  FRowRuns[static_cast<size_t>(H)] = static_cast<int32_t>(FRuns.size());
}

void TAnimEngine::RefreshDistortion() {
  for (int k = 0; k < kWaveSetCount; ++k) {
    auto& buf = FRandBuff[static_cast<size_t>(k)];
    buf.resize(static_cast<size_t>(FWidth));
    // A negative range plays as none; the project keeps the value it loaded.
    const int range = std::max(0, FWaveParams[static_cast<size_t>(k)]->Distortion());
    bool any = false;
    for (int x = 0; x < FWidth; ++x) {
      buf[static_cast<size_t>(x)] = Random(range);
      any = any || buf[static_cast<size_t>(x)] != 0;
    }
    FHasDistortion[static_cast<size_t>(k)] = any;
  }
}

void TAnimEngine::BuildMirror() {
  const int W = FWidth, H = FHeight;
  for (int y = 0; y < H; ++y) FImgBuff[static_cast<size_t>(y)] = FImage->ScanLine(y);
  std::array<int, 7> top;
  top.fill(-1);
  std::array<bool, 7> mirrored{};
  for (int a = 1; a <= 6; ++a) mirrored[static_cast<size_t>(a)] = FWaveParams[static_cast<size_t>(a - 1)]->Mirror();
  for (int y = 0; y < H; ++y) {
    const TColor32* m = FMaskBuff[static_cast<size_t>(y)];
    TColor32* dst = FMirrorBuff[static_cast<size_t>(y)];
    for (int x = 0; x < W; ++x) {
      const int a = MaskColorToIndex(m[x]);
      if (a == 0 || !mirrored[static_cast<size_t>(a)]) continue;
      int& t = top[static_cast<size_t>(a)];
      if (t == -1) t = y;
      const int s = 2 * t - y - 1;
      if (s >= 0) dst[x] = FImgBuff[static_cast<size_t>(s)][x];
    }
  }
  for (int y = 0; y < H; ++y) FImgBuff[static_cast<size_t>(y)] = FMirrorBuff[static_cast<size_t>(y)];
}

void TAnimEngine::RenderNext() {
  if (FProject == nullptr) return;
  const uint32_t now = GetTickCount();
  const uint32_t elapsed = now - FTick;
  FTick = now;

  std::array<double, 8> aStep{}, qStep{};
  for (int i = 0; i < kWaveSetCount; ++i) {
    const TWaveParam& P = *FWaveParams[static_cast<size_t>(i)];
    TSetFrame& s = FSet[static_cast<size_t>(i)];
    // A remainder of 0 or less would divide by zero; it plays as the plain cosine.
    s.Rem = P.Remainder() > 0 ? P.Remainder() : 360;
    s.Dir = P.Direction();
    s.Horizontal = P.Horizontal();
    s.Vertical = P.Vertical();
    s.Perspective = P.Perspective();
    s.ColumnPhase = s.Vertical && s.Dir >= 2 && s.Dir <= 5;
    s.FromRight = s.Dir == 2 || s.Dir == 5;
    s.DistDest = s.Dir < 2;
    FA[static_cast<size_t>(i)] = P.Amp();
    FQ[static_cast<size_t>(i)] = P.Freq() / (360.0 / s.Rem);
    if (s.Perspective) {
      FA[static_cast<size_t>(i)] = 0;
      const int S = FSMaskY[static_cast<size_t>(i)], E = FEMaskY[static_cast<size_t>(i)];
      if (S != E) {
        aStep[static_cast<size_t>(i)] = static_cast<double>(P.Amp()) / (E - S);
        qStep[static_cast<size_t>(i)] = FQ[static_cast<size_t>(i)] / (E - S);
      } else {
        aStep[static_cast<size_t>(i)] = P.Amp();
        qStep[static_cast<size_t>(i)] = FQ[static_cast<size_t>(i)];
      }
    }
  }

  const int H = FHeight;
  for (int y = 0; y < H; ++y) {
    for (size_t i = 0; i < 8; ++i) {
      if (FSMaskY[i] > y || FEMaskY[i] < y) continue;
      if (FSet[i].Perspective) {
        FA[i] = FA[i] + aStep[i];
        FQ[i] = FQ[i] - 0.8 * qStep[i];
      }
      const int64_t p = Round64(static_cast<double>(H - y) * FQ[i] * 360 / H + FCounter[i]);
      FDy[i] = Round(FArrCos[static_cast<size_t>(PhaseIndex(p, FSet[i].Rem))] * FA[i]);
      FDx[i] = Round(FArrCos[static_cast<size_t>(PhaseIndex(p, 360))] * FA[i]);
    }
    RenderRow(y);
  }

  for (size_t i = 0; i < 8; ++i) {
    const TWaveParam& P = *FWaveParams[i];
    int32_t delta;
    if (UseTimer) {
      const int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(P.Speed()) * elapsed);
      delta = Round(prod / 50.0 * (FMasterSpeed / 100.0));
    } else {
      delta = Round(P.Speed() * (FMasterSpeed / 100.0));
    }
    const int dir = P.Direction();
    // The counter wraps like the 32-bit integer it is.
    const uint32_t c = static_cast<uint32_t>(FCounter[i]);
    FCounter[i] = static_cast<int32_t>(dir == 0 || dir == 4 || dir == 5 ? c - static_cast<uint32_t>(delta)
                                                                        : c + static_cast<uint32_t>(delta));
  }

  ComposeFrame(elapsed);
}

void TAnimEngine::RenderRow(int y) {
  const int32_t end = FRowRuns[static_cast<size_t>(y) + 1];
  for (int32_t r = FRowRuns[static_cast<size_t>(y)]; r < end; ++r) {
    const TMaskRun& run = FRuns[static_cast<size_t>(r)];
    const TSetFrame& s = FSet[static_cast<size_t>(run.K)];
    if (s.ColumnPhase)
      RenderRunColumn(y, run);
    else if (!FHasDistortion[static_cast<size_t>(run.K)])
      RenderRunRow(y, run);
    else
      RenderRunGeneric(y, run);
  }
}

// Any wave set, pixel by pixel, as the rules read: the distortion offset differs per
// column and may move the destination row.
void TAnimEngine::RenderRunGeneric(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FSet[static_cast<size_t>(k)];
  const int W = FWidth, Hm = FHeight - 1;
  const int32_t* rnd = FRandBuff[static_cast<size_t>(k)].data();
  const int64_t dy = FDy[static_cast<size_t>(k)], dx = FDx[static_cast<size_t>(k)];
  for (int x = run.X0; x < run.X1; ++x) {
    const int r = rnd[x];
    const int D = s.DistDest ? r : 0;
    const int srcY = Clamp(s.Vertical ? static_cast<int64_t>(y) - D + dy : static_cast<int64_t>(y) - r, Hm);
    const int dstY = Clamp(static_cast<int64_t>(y) - D, Hm);
    const int srcX = s.Horizontal ? Clamp(x - dx, W - 1) : x;
    if (FMaskBuff2[static_cast<size_t>(dstY)][srcX] == k && FMaskBuff2[static_cast<size_t>(srcY)][srcX] == k)
      FResult.ScanLine(dstY)[x] = FImgBuff[static_cast<size_t>(srcY)][srcX];
  }
}

// Vertical phase following the column: the displacement is worked out per pixel; the
// distortion offset plays no part, and the destination is the row itself.
void TAnimEngine::RenderRunColumn(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FSet[static_cast<size_t>(k)];
  TColumnRun a;
  a.q = FQ[static_cast<size_t>(k)];
  a.hy = FHeight - y / 2.0;
  a.hd = FHeight;
  a.C = FCounter[static_cast<size_t>(k)];
  a.rem = s.Rem;
  a.A = FA[static_cast<size_t>(k)];
  a.cosT = FArrCos.data();
  a.W = FWidth;
  a.Hm = FHeight - 1;
  a.y = y;
  a.k = static_cast<int16_t>(k);
  a.dx = FDx[static_cast<size_t>(k)];
  a.horizontal = s.Horizontal;
  a.fromRight = s.FromRight;
  a.mb2 = FMaskBuff2Data.data();
  a.my = FMaskBuff2[static_cast<size_t>(y)];
  a.img = FImgBuff[0];
  a.out = FResult.ScanLine(y);

  // The fast way follows the phase t(x) = C + u(x) G incrementally in fixed point; where
  // its rounding could differ from the exact expression's, the pixel takes the exact rule,
  // so the frame is the same.
  const int x0 = run.X0, n = run.X1 - run.X0;
  const double G = a.q * 0.5 * a.hy / a.hd;
  const double u0 = s.FromRight ? FWidth - 1 - x0 : x0;
  const double sg = s.FromRight ? -G : G;  // phase change per column, left to right
  const double maxT = (FWidth + 1.0) * std::fabs(G) + std::fabs(a.C) + 1.0;
  const int64_t dx = a.horizontal ? a.dx : 0;
  const int lo = static_cast<int>(std::max<int64_t>(x0, dx));
  const int hi = static_cast<int>(std::min<int64_t>(run.X1, FWidth + dx));
  if (g_kernels == 0 || n < 16 || a.rem > 360 || !(std::fabs(a.A) < 1e9) || !(maxT < 1e9) || lo >= hi) {
    for (int x = run.X0; x < run.X1; ++x) ColumnPixel(a, x);
    return;
  }

  // The byte kernel's table: the displacement of every phase index as a byte, built
  // whenever the amplitude changes (a few hundred operations, less than a row).
  int minDy = 0, maxDy = 0;
  bool bytes = false;
  if (g_kernels >= 2) {
    if (FByteRem != a.rem || FByteA != a.A) {
      ColumnBytesAvx512(FArrCos.data(), a.A, a.rem, FColDyBytes.data(), FByteMinDy, FByteMaxDy);
      FByteRem = a.rem;
      FByteA = a.A;
    }
    minDy = FByteMinDy;
    maxDy = FByteMaxDy;
    bytes = minDy >= -127 && maxDy <= 127;
  }
  // Displacement for every phase index; the block kernel needs no more per row. Eight
  // columns move the phase by less than the remainder there: each block of eight holds
  // one or two intervals of phase indexes.
  int32_t* dyT = FColDy.data();
  uint64_t* bits = FColBits.data();
  // Round(c A) never falls as A rises for c >= 0 and never rises for c < 0, so when two
  // amplitudes give the same table, every amplitude between them does too. Down a
  // perspective area the amplitude grows a little per row: a table built for one row is
  // checked against the amplitude a few rows on and then serves all rows between.
  const double lowA = std::min(FColA, FColAFar), highA = std::max(FColA, FColAFar);
  if (!bytes && (FColRem != a.rem || !(a.A >= lowA && a.A <= highA))) {
    ColumnTablesAvx2(FArrCos.data(), a.A, a.rem, dyT, FColMinDy, FColMaxDy, bits);
    FColRem = a.rem;
    FColA = FColAFar = a.A;
    const double far = a.A + (a.A - FColPrevA) * FColProbeRows;
    if (a.A != FColPrevA && std::fabs(far) < 1e9) {
      if (ColumnTableSame(FArrCos.data(), far, a.rem, dyT)) {
        FColAFar = far;
        FColProbeRows = std::min(FColProbeRows * 2, 64);
      } else {
        FColProbeRows = std::max(FColProbeRows / 2, 2);
      }
    }
  }
  FColPrevA = a.A;
  if (!bytes) {
    minDy = FColMinDy;
    maxDy = FColMaxDy;
  }
  // Every phase gives the same displacement (a flat wave near the top of a perspective
  // area): one source row for the whole run.
  if (minDy == maxDy) {
    FDy[static_cast<size_t>(k)] = minDy;
    RenderRunRow(y, run);
    return;
  }

  // Stretches of one sign of t, [x0, c0) and [c1, X1), split where t crosses zero; the
  // columns next to the crossing, [c0, c1), take the exact rule.
  const double tB = a.C + u0 * G, tE = a.C + (u0 + (s.FromRight ? -1.0 : 1.0) * (n - 1)) * G;
  int c0 = run.X1, c1 = run.X1;
  bool negA = false, negB = false;
  if (tB >= 2 && tE >= 2) {
  } else if (tB <= -2 && tE <= -2) {
    negA = negB = true;
  } else if (sg != 0) {
    // t(x) = tB + sg (x - x0); the columns with |t| < 2 are exact.
    const double xa = x0 + (-2 - tB) / sg, xb = x0 + (2 - tB) / sg;
    c0 = static_cast<int>(std::clamp(std::floor(std::min(xa, xb)) - 1, static_cast<double>(x0), static_cast<double>(run.X1)));
    c1 = static_cast<int>(std::clamp(std::ceil(std::max(xa, xb)) + 1, static_cast<double>(x0), static_cast<double>(run.X1)));
    negA = tB < 0;
    negB = tE < 0;
  } else {
    for (int x = x0; x < run.X1; ++x) ColumnPixel(a, x);
    return;
  }
  // The phase of a column reduced modulo the remainder, in fixed point.
  const double remD = a.rem;
  auto fix = [&](double t) {
    double v = std::fmod(t, remD);
    if (v < 0) v += remD;
    int64_t f = std::llround(v * static_cast<double>(1 << kPhaseBits));
    if (f >= static_cast<int64_t>(a.rem) << kPhaseBits) f -= static_cast<int64_t>(a.rem) << kPhaseBits;
    return static_cast<int32_t>(f < 0 ? 0 : f);
  };
  auto phaseAt = [&](int x) { return a.C + (u0 + (s.FromRight ? -1.0 : 1.0) * (x - x0)) * G; };
  // Whether row y and every source row hold set k over the sampled columns.
  auto areaCovered = [&] {
    const int b = lo - static_cast<int>(dx), e = hi - static_cast<int>(dx);
    bool covered = Covered(y, k, b, e);
    // The source rows are clamped like the pixels' rows.
    const int rowLo = Clamp(static_cast<int64_t>(y) + minDy, a.Hm), rowHi = Clamp(static_cast<int64_t>(y) + maxDy, a.Hm);
    for (int r = rowLo; covered && r <= rowHi; ++r) covered = Covered(r, k, b, e);
    return covered;
  };

  if (bytes) {
    // The column kernel with byte displacements (AVX-512): the displacement of every column
    // as a byte, then the row in segments of equal displacement. Columns that only the exact
    // rule can tell are listed, keep their previous value through the fast pass and then
    // take the exact rule.
    const bool covered = areaCovered();
    int8_t* dyb = FDyBytes.data() + 64;
    int32_t* ties = FTies.data();
    int nt = 0;
    const int32_t step16 = fix(16 * sg), step64 = fix(64 * sg);
    auto stretch = [&](int b, int e, bool negative) {
      if (b >= e) return;
      TPhase64 p;
      // The lanes from the first column's phase and the steps of one and of sixteen
      // columns, each within one half unit: 9 units at most, well inside the tolerance.
      const int32_t remFp = a.rem << kPhaseBits, step1 = fix(sg);
      int32_t v = fix(phaseAt(b));
      for (int j = 0; j < 16; ++j) {
        p.lanes[j] = v + (1 << (kPhaseBits - 1));
        v += step1;
        v -= v >= remFp ? remFp : 0;
      }
      for (int j = 16; j < 64; ++j) {
        const int32_t w = p.lanes[j - 16] + step16;
        p.lanes[j] = w - (w >= remFp + (1 << (kPhaseBits - 1)) ? remFp : 0);
      }
      p.step64 = step64;
      p.remFp = a.rem << kPhaseBits;
      // The model's error: the lanes' 9 units, half a unit a step and a few units of the
      // exact rule's own rounding.
      p.tol = (e - b) / 32 + 64;
      p.rem = a.rem;
      p.negate = negative;
      const int m = PhaseDyAvx512(p, FColDyBytes.data(), dyb + b, e - b, ties + nt);
      for (int i = nt; i < nt + m; ++i) ties[i] += b;
      nt += m;
    };
    stretch(x0, c0, negA);
    for (int x = c0; x < c1; ++x) {
      dyb[x] = FColDyBytes[0];
      ties[nt++] = x;
    }
    stretch(c1, run.X1, negB);
    // Over a covered area the exact rule writes every pixel; elsewhere it may keep the
    // previous frame's.
    if (!covered)
      for (int i = 0; i < nt; ++i) FTieOld[static_cast<size_t>(i)] = a.out[ties[i]];

    ptrdiff_t* rowOff = FRowOff.data() + 128;
    for (int d = minDy; d <= maxDy; ++d)
      rowOff[d] = static_cast<ptrdiff_t>(Clamp(static_cast<int64_t>(y) + d, a.Hm)) * FWidth - static_cast<ptrdiff_t>(dx);
    // Columns whose source column is clamped to an edge. That column is one of the
    // sampled ones: over a covered area it needs no look at the mask.
    auto edge = [&](int b, int e) {
      for (int x = b; x < e; ++x) {
        const int srcX = Clamp(x - dx, a.W - 1);
        const ptrdiff_t o = rowOff[dyb[x]] + dx + srcX;
        if (covered || (a.my[srcX] == a.k && a.mb2[o] == a.k)) a.out[x] = a.img[o];
      }
    };
    edge(x0, lo);
    if (lo < hi) {
      const int pfRow = Clamp(static_cast<int64_t>(y) + std::max(maxDy, 0) + 1, a.Hm);
      if (covered)
        ColumnSegmentsAvx512<false>(a, dyb, lo, hi, rowOff, pfRow);
      else
        ColumnSegmentsAvx512<true>(a, dyb, lo, hi, rowOff, pfRow);
    }
    edge(hi, run.X1);
    for (int i = 0; i < nt; ++i) {
      if (!covered) a.out[ties[i]] = FTieOld[static_cast<size_t>(i)];
      ColumnPixel(a, ties[i], covered);
    }
    return;
  }

  const bool blocks = 8 * std::fabs(sg) + 2 < a.rem && hi - lo >= 8;
  ColumnOffsetsAvx2(dyT, a.rem, y, a.Hm, FWidth, static_cast<int>(dx), FColOff.data());  // 0..2 rem
  int32_t* idx = FScratch.data();
  auto stretch = [&](int b, int e, bool negative) {
    if (b >= e) return;
    TPhaseStretch p;
    for (int j = 0; j < 8; ++j) p.lanes[j] = fix(phaseAt(b + j));
    p.step8 = fix(8 * sg);
    p.step16 = fix(16 * sg);
    p.remFp = a.rem << kPhaseBits;
    p.tol = (e - b) / 8 + 64;
    p.rem = a.rem;
    p.negate = negative;
    PhaseIndexesAvx2(p, idx + (b - x0), e - b);
  };
  // The indexes rise with the column where the phase does and is positive, or falls and
  // is negative; split is the first column of the second stretch.
  stretch(x0, c0, negA);
  for (int x = c0; x < c1; ++x) idx[x - x0] = -1;
  stretch(c1, run.X1, negB);
  const int split = c0 < run.X1 ? c1 : run.X1;

  // Columns whose source column is clamped to an edge.
  auto edge = [&](int b, int e) {
    for (int x = b; x < e; ++x) {
      const int32_t i = idx[x - x0];
      if (i < 0) {
        ColumnPixel(a, x);
        continue;
      }
      const int srcX = Clamp(x - dx, a.W - 1);
      const size_t o = static_cast<size_t>(Clamp(static_cast<int64_t>(y) + dyT[i], a.Hm)) * static_cast<size_t>(FWidth) +
                       static_cast<size_t>(srcX);
      if (a.my[srcX] == a.k && a.mb2[o] == a.k) a.out[x] = a.img[o];
    }
  };
  edge(x0, lo);
  const bool covered = areaCovered();
  if (blocks) {
    a.sg = sg;
    const int pfRow = Clamp(static_cast<int64_t>(y) + std::max(maxDy, 0) + 1, a.Hm);
    const bool incA = (sg > 0) != negA, incB = (sg > 0) != negB;
    if (covered)
      ColumnBlocksAvx2<false>(a, idx, x0, lo, hi, bits, FColOff.data(), split, incA, incB, pfRow);
    else
      ColumnBlocksAvx2<true>(a, idx, x0, lo, hi, bits, FColOff.data(), split, incA, incB, pfRow);
  } else if (covered) {
    ColumnSample<false>(a, idx, x0, lo, hi, FColOff.data());
  } else {
    ColumnSample<true>(a, idx, x0, lo, hi, FColOff.data());
  }
  edge(hi, run.X1);
}

// True when columns [a, b) of row y all belong to wave set k (one run covers them).
bool TAnimEngine::Covered(int y, int k, int a, int b) const {
  const int32_t end = FRowRuns[static_cast<size_t>(y) + 1];
  for (int32_t r = FRowRuns[static_cast<size_t>(y)]; r < end; ++r) {
    const TMaskRun& run = FRuns[static_cast<size_t>(r)];
    if (run.X1 <= a) continue;
    return run.X0 <= a && run.X1 >= b && run.K == k;
  }
  return false;
}

// Row-following phase without distortion: one source row for the whole run, so the run
// is a masked copy of a (shifted) row.
void TAnimEngine::RenderRunRow(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FSet[static_cast<size_t>(k)];
  const int W = FWidth, Hm = FHeight - 1;
  const int sy = s.Vertical ? Clamp(static_cast<int64_t>(y) + FDy[static_cast<size_t>(k)], Hm) : y;
  const TColor32* src = FImgBuff[static_cast<size_t>(sy)];
  const int16_t* ms = FMaskBuff2[static_cast<size_t>(sy)];
  const int16_t* my = FMaskBuff2[static_cast<size_t>(y)];
  TColor32* out = FResult.ScanLine(y);
  const int16_t kk = static_cast<int16_t>(k);
  if (!s.Horizontal) {
    if (sy == y || Covered(sy, k, run.X0, run.X1)) {
      std::memcpy(out + run.X0, src + run.X0, static_cast<size_t>(run.X1 - run.X0) * sizeof(TColor32));
      return;
    }
    for (int x = run.X0; x < run.X1; ++x) out[x] = ms[x] == kk ? src[x] : out[x];
    return;
  }
  const int64_t dx = FDx[static_cast<size_t>(k)];
  // Columns whose source is clamped to the left or right edge sample one pixel.
  const int64_t midLo = std::max<int64_t>(run.X0, dx);
  const int64_t midHi = std::min<int64_t>(run.X1, static_cast<int64_t>(W) + dx);
  const int leftEnd = static_cast<int>(std::min<int64_t>(run.X1, std::max<int64_t>(run.X0, dx)));
  if (leftEnd > run.X0 && my[0] == kk && ms[0] == kk) std::fill(out + run.X0, out + leftEnd, src[0]);
  const int rightBeg = static_cast<int>(std::max<int64_t>(run.X0, std::min<int64_t>(run.X1, static_cast<int64_t>(W) + dx)));
  if (rightBeg < run.X1 && my[W - 1] == kk && ms[W - 1] == kk) std::fill(out + rightBeg, out + run.X1, src[W - 1]);
  if (midLo >= midHi) return;
  const int lo = static_cast<int>(midLo), hi = static_cast<int>(midHi), d = static_cast<int>(dx);
  if (Covered(y, k, lo - d, hi - d) && Covered(sy, k, lo - d, hi - d)) {
    std::memcpy(out + lo, src + lo - d, static_cast<size_t>(hi - lo) * sizeof(TColor32));
    return;
  }
  const TColor32* srcS = src - d;
  const int16_t* myS = my - d;
  const int16_t* msS = ms - d;
  for (int x = lo; x < hi; ++x) out[x] = ((myS[x] == kk) & (msS[x] == kk)) ? srcS[x] : out[x];
}

void TAnimEngine::ComposeFrame(uint32_t elapsed) {
  if (!HasOverlays()) return;
  if (FAdvResult.Width() != FResult.Width() || FAdvResult.Height() != FResult.Height())
    FAdvResult.SetSize(FResult.Width(), FResult.Height());
  if (!FResult.Empty()) std::memcpy(FAdvResult.Bits(), FResult.Bits(), FResult.ByteSize());
  for (TOverlay* o : FOverlays)
    if (o->Active()) o->Draw(FAdvResult, elapsed);
}

void TAnimEngine::SetWeatherActive(bool value) {
  FWeatherEnable = value;
  FWeatherOverlay->Start(value, FAdvResult);
}

void TAnimEngine::SetMasterSpeed(int32_t value) {
  FMasterSpeed = value;
  if (FWeatherEnable) FWeatherOverlay->SetMasterSpeed(value);
}

void TAnimEngine::RefreshImage() {
  if (FImage == nullptr || FResult.Empty() || FImage->Width() != FWidth || FImage->Height() != FHeight) return;
  std::memcpy(FResult.Bits(), FImage->Bits(), FResult.ByteSize());
  if (FMirror) {
    std::memcpy(FImgMirror.Bits(), FImage->Bits(), FImgMirror.ByteSize());
    BuildMirror();
  }
}

void TAnimEngine::RefreshWeather() { FWeatherOverlay->Refresh(); }

void TAnimEngine::RenderStop() {
  if (FObjects == nullptr) return;
  for (int i = 0; i < FObjects->Count(); ++i) FObjects->Objects(i)->Stop();
}

uint32_t TAnimEngine::TestSpeed() {
  TBitmap32 saved;
  saved.Assign(*FMask);
  for (int i = 0; i < kWaveSetCount; ++i) {
    TWaveParam& P = *FWaveParams[static_cast<size_t>(i)];
    P.SetVertical(true);
    P.SetPerspective(true);
    P.SetHorizontal(false);
    P.SetRemainder(360);
    P.SetSpeed(10);
    P.SetFreq(10);
    P.SetAmp(10);
    P.SetDirection(1);
  }
  const uint32_t start = GetTickCount();
  try {
    FMask->Clear(0x000000FFu);
    RefreshMask();
    RefreshDistortion();
    RenderNext();
  } catch (...) {
    FMask->Assign(saved);
    throw;
  }
  FMask->Assign(saved);
  return GetTickCount() - start;
}

}  // namespace lumi
