// The AVX-512 kernel of the object blend: sixteen pixels at a time, the same bytes as
// BlendRowPlain.
//
// Each channel's F * a + B * (255 - a) is one multiply-add of byte pairs: the weights
// (a, 255 - a) are the unsigned operand and the pixel bytes, less 128, the signed one, so
// the sum is the wanted one less 128 * 255 and never saturates; 128 * 255 is added back
// and the sum divided by 255 with one exact multiply. The source pixel enters with an
// alpha byte of 255 and the frame pixel with 0, so the alpha byte comes out as
// 255 a div 255 = a with no merge. An enlarged source row is gathered on the way in
// (sixteen frame columns take at most sixteen neighbouring source pixels: one masked load
// and a permute, the per-pixel alpha likewise with a byte permute), so no stretched copy
// is written and read back. Tails are masked, not handed to the plain loop.
#include <immintrin.h>

#include <algorithm>

#include "engine/uColumnKernels.h"
#include "engine/uObjectBlend.h"

namespace lumi {

// GCC 12's AVX-512 headers warn about their own deliberately undefined vectors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

#define LUMI_BLEND512_INLINE __attribute__((target(LUMI_AVX512), always_inline)) inline

// v div 255 in every 16-bit lane, exact for every 16-bit v.
LUMI_BLEND512_INLINE __m512i Div255x16(__m512i v) {
  return _mm512_srli_epi16(_mm512_mulhi_epu16(v, _mm512_set1_epi16(static_cast<short>(0x8081))), 7);
}

LUMI_BLEND512_INLINE __mmask16 Mask16(int m) { return m >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << m) - 1); }

// bits of the ternary logic immediate: A op B op C over the operands' bits
constexpr int kOrXor = (0xF0 | 0xCC) ^ 0xAA;   // (A | B) ^ C
constexpr int kAndXor = (0xF0 & 0xCC) ^ 0xAA;  // (A & B) ^ C

template <bool SkipKey, bool PixelAlpha, bool Gather>
__attribute__((target(LUMI_AVX512))) void Row(TColor32* dst, const TColor32* src, const uint8_t* alpha,
                                              const int32_t* cols, int n, int sw, uint32_t master, TColor32 key) {
  const __m512i keyV = _mm512_set1_epi32(static_cast<int>(key));
  const __m512i alphaFF = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
  const __m512i flip = _mm512_set1_epi32(static_cast<int>(0x80808080u));
  const __m512i bias = _mm512_set1_epi16(128 * 255);
  // One weight word per pixel: a in the low byte (for the source), 255 - a in the high.
  const __m512i masterW = _mm512_set1_epi16(static_cast<short>(master | ((255 - master) << 8)));
  const __m512i master32 = _mm512_set1_epi32(static_cast<int>(master));
  const __m512i c255 = _mm512_set1_epi16(255), c65280 = _mm512_set1_epi16(static_cast<short>(65280));
  // The weight word of pixels 0 and 1 (of each 128-bit lane) into four words each, and of
  // pixels 2 and 3, as the byte unpacks lay out the channels.
  const __m512i spreadLo = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  const __m512i spreadHi =
      _mm512_broadcast_i32x4(_mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
  for (int i = 0; i < n; i += 16) {
    const int m = std::min(n - i, 16);
    const __mmask16 k = Mask16(m);
    __m512i F, a8;
    if (Gather) {
      const int base = cols[i];
      const __m512i c = _mm512_maskz_loadu_epi32(k, cols + i);
      if (cols[i + m - 1] - base <= 15) {
        const __mmask16 ks = Mask16(sw - base);
        const __m512i idx = _mm512_sub_epi32(c, _mm512_set1_epi32(base));
        F = _mm512_permutexvar_epi32(idx, _mm512_maskz_loadu_epi32(ks, src + base));
        // The index's low byte picks the alpha byte into the low byte of each pixel's lane.
        if (PixelAlpha)
          a8 = _mm512_maskz_permutexvar_epi8(0x1111111111111111ull, idx,
                                             _mm512_castsi128_si512(_mm_maskz_loadu_epi8(ks, alpha + base)));
      } else {  // shrunk: the columns lie further apart
        F = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), k, c, src, 4);
        if (PixelAlpha) {
          alignas(16) uint8_t t[16] = {};
          for (int j = 0; j < m; ++j) t[j] = alpha[cols[i + j]];
          a8 = _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
        }
      }
    } else {
      F = _mm512_maskz_loadu_epi32(k, src + i);
      if (PixelAlpha) a8 = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(k, alpha + i));
    }
    __m512i wLo = masterW, wHi = masterW;
    if (PixelAlpha) {
      // alpha * master fits the low 16 bits of each 32-bit lane; the high ones stay 0.
      const __m512i a = Div255x16(_mm512_mullo_epi16(a8, master32));
      const __m512i w = _mm512_sub_epi16(c65280, _mm512_mullo_epi16(a, c255));  // a + 256 (255 - a)
      wLo = _mm512_shuffle_epi8(w, spreadLo);
      wHi = _mm512_shuffle_epi8(w, spreadHi);
    }
    const __m512i B = _mm512_maskz_loadu_epi32(k, dst + i);
    const __m512i Fs = _mm512_ternarylogic_epi32(F, alphaFF, flip, kOrXor);
    const __m512i Bs = _mm512_ternarylogic_epi32(B, rgb, flip, kAndXor);
    const __m512i lo = Div255x16(_mm512_add_epi16(_mm512_maddubs_epi16(wLo, _mm512_unpacklo_epi8(Fs, Bs)), bias));
    const __m512i hi = Div255x16(_mm512_add_epi16(_mm512_maddubs_epi16(wHi, _mm512_unpackhi_epi8(Fs, Bs)), bias));
    const __mmask16 store = SkipKey ? _mm512_mask_cmpneq_epi32_mask(k, F, keyV) : k;
    _mm512_mask_storeu_epi32(dst + i, store, _mm512_packus_epi16(lo, hi));
  }
}

template <bool Gather>
__attribute__((target(LUMI_AVX512))) void RowFor(TColor32* dst, const TColor32* src, const uint8_t* alpha,
                                                 const int32_t* cols, int n, int sw, uint32_t master, TColor32 key,
                                                 bool skipKey) {
  if (skipKey) {
    if (alpha) Row<true, true, Gather>(dst, src, alpha, cols, n, sw, master, key);
    else Row<true, false, Gather>(dst, src, alpha, cols, n, sw, master, key);
  } else {
    if (alpha) Row<false, true, Gather>(dst, src, alpha, cols, n, sw, master, key);
    else Row<false, false, Gather>(dst, src, alpha, cols, n, sw, master, key);
  }
}

}  // namespace

void ObjectRowAvx512(TColor32* dst, const TColor32* src, const uint8_t* alpha, const int32_t* cols, int n, int sw,
                     uint32_t master, TColor32 key, bool skipKey) {
  if (cols) RowFor<true>(dst, src, alpha, cols, n, sw, master, key, skipKey);
  else RowFor<false>(dst, src, alpha, cols, n, sw, master, key, skipKey);
}

#pragma GCC diagnostic pop

}  // namespace lumi
