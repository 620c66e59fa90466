// The AVX2 kernel of the object blend: eight pixels at a time, every channel in a 16-bit
// lane (a weighted sum of two bytes stays below 2^16, and so does the division by 255's
// rounding term), the same bytes as BlendRowPlain.
#include <immintrin.h>

#include "engine/uColumnKernels.h"
#include "engine/uObjectBlend.h"

namespace lumi {
namespace {

#define LUMI_BLEND_INLINE __attribute__((target(LUMI_AVX2), always_inline)) inline

// v div 255 in every 16-bit lane: (v * 0x8081) >> 23 is exact for every 16-bit v, and
// takes two instructions where (v + 1 + (v >> 8)) >> 8 takes four.
LUMI_BLEND_INLINE __m256i Div255x16(__m256i v) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Eight pixels: F over B with weight a (in every byte of the pixel's lane), alpha byte a.
LUMI_BLEND_INLINE __m256i Blend8(__m256i F, __m256i B, __m256i aRep) {
  const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
  const __m256i aLo = _mm256_unpacklo_epi8(aRep, zero), aHi = _mm256_unpackhi_epi8(aRep, zero);
  const __m256i fLo = _mm256_unpacklo_epi8(F, zero), fHi = _mm256_unpackhi_epi8(F, zero);
  const __m256i bLo = _mm256_unpacklo_epi8(B, zero), bHi = _mm256_unpackhi_epi8(B, zero);
  const __m256i lo = Div255x16(
      _mm256_add_epi16(_mm256_mullo_epi16(fLo, aLo), _mm256_mullo_epi16(bLo, _mm256_sub_epi16(c255, aLo))));
  const __m256i hi = Div255x16(
      _mm256_add_epi16(_mm256_mullo_epi16(fHi, aHi), _mm256_mullo_epi16(bHi, _mm256_sub_epi16(c255, aHi))));
  const __m256i rgb = _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF));
  return _mm256_or_si256(rgb, _mm256_and_si256(aRep, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
}

template <bool SkipKey, bool PixelAlpha>
__attribute__((target(LUMI_AVX2))) void Row(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n,
                                            uint32_t master, TColor32 key) {
  const __m256i keyV = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i masterRep = _mm256_set1_epi32(static_cast<int>(master * 0x01010101u));
  const __m256i master32 = _mm256_set1_epi32(static_cast<int>(master));
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4,
                                          8, 8, 8, 8, 12, 12, 12, 12);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i F = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i aRep = masterRep;
    if (PixelAlpha) {
      const __m256i a8 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)));
      // alpha * master fits the low 16 bits of each 32-bit lane.
      const __m256i a = Div255x16(_mm256_mullo_epi16(a8, master32));
      aRep = _mm256_shuffle_epi8(a, spread);
    }
    __m256i out = Blend8(F, B, aRep);
    if (SkipKey) out = _mm256_blendv_epi8(out, B, _mm256_cmpeq_epi32(F, keyV));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  if (i < n) BlendRowPlain(dst + i, src + i, PixelAlpha ? alpha + i : nullptr, n - i, master, key, SkipKey);
}

}  // namespace

__attribute__((target(LUMI_AVX2))) void StretchRowAvx2(TColor32* dst, const TColor32* srow, const int32_t* cols,
                                                       int n, int sw) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const int base = cols[i];
    // Enlarged, eight frame columns take at most eight neighbouring source pixels: one
    // load and a permute, unless the eight run past the source row's end.
    if (cols[i + 7] - base <= 7 && base + 8 <= sw) {
      const __m256i idx = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)),
                                           _mm256_set1_epi32(base));
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow + base));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permutevar8x32_epi32(v, idx));
    } else {
      for (int k = i; k < i + 8; ++k) dst[k] = srow[cols[k]];
    }
  }
  for (; i < n; ++i) dst[i] = srow[cols[i]];
}

void BlendRowAvx2(TColor32* dst, const TColor32* src, const uint8_t* alpha, int n, uint32_t master, TColor32 key,
                  bool skipKey) {
  if (skipKey) {
    if (alpha) Row<true, true>(dst, src, alpha, n, master, key);
    else Row<true, false>(dst, src, alpha, n, master, key);
  } else {
    if (alpha) Row<false, true>(dst, src, alpha, n, master, key);
    else Row<false, false>(dst, src, alpha, n, master, key);
  }
}

}  // namespace lumi
