#pragma once
// The blend of an object's pixel over the frame: each of red, green and blue becomes
// (F * a + B * (255 - a)) div 255 and the alpha byte becomes a. The division by 255 is
// exact for every product that can occur (checked over all of them in the tests) and
// vectorizes, unlike a division instruction.
//
// And a premultiplied layer (the clock's, a caption's, both drawn by cairo) over pixels:
// each byte v, alpha included, becomes the layer's byte + v (255 - the layer's alpha) / 255,
// the division rounded as cairo rounds it ((t + t / 256) / 256 of t = v (255 - alpha) +
// 128), so the bytes are those cairo's OVER gives. For a premultiplied layer no byte
// passes 255; a transparent layer pixel leaves the pixel exactly as it was.
#include <emmintrin.h>

#include <cstdint>

namespace lumi {

inline uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }  // v <= 255 * 255

inline uint32_t BlendPixel(uint32_t F, uint32_t B, uint32_t a) {
  const uint32_t na = 255 - a;
  const uint32_t r = Div255(((F >> 16) & 0xFF) * a + ((B >> 16) & 0xFF) * na);
  const uint32_t g = Div255(((F >> 8) & 0xFF) * a + ((B >> 8) & 0xFF) * na);
  const uint32_t b = Div255((F & 0xFF) * a + (B & 0xFF) * na);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

inline uint32_t PremulOver(uint32_t L, uint32_t D) {
  const uint32_t na = 255 - (L >> 24);
  uint32_t rb = (D & 0x00FF00FFu) * na + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((D >> 8) & 0x00FF00FFu) * na + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return L + (rb | ag);
}

// Four layer pixels over four pixels, PremulOver's arithmetic in 16-bit lanes (SSE2,
// which every x86-64 has): v * na + 128 and its sum with its own high byte stay below
// 2^16.
inline __m128i PremulOver4(__m128i L, __m128i D) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i na32 = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(L, 24));
  const __m128i na16 = _mm_or_si128(na32, _mm_slli_epi32(na32, 16));
  const __m128i naLo = _mm_unpacklo_epi32(na16, na16), naHi = _mm_unpackhi_epi32(na16, na16);
  const __m128i r128 = _mm_set1_epi16(128);
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(D, zero), naLo), r128);
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(D, zero), naHi), r128);
  lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
  // A 32-bit add, as PremulOver adds: the same bytes whatever the layer holds.
  return _mm_add_epi32(L, _mm_packus_epi16(lo, hi));
}

// n layer pixels s over n pixels d. Most of a clock's layer, and the gaps between a
// caption's glyphs, are transparent: blocks of eight wholly transparent pixels are passed
// over, the others blended whole.
inline void PremulOverRow(const uint32_t* s, uint32_t* d, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a, b), _mm_setzero_si128())) == 0xFFFF) continue;
    __m128i* out = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(out, PremulOver4(a, _mm_loadu_si128(out)));
    _mm_storeu_si128(out + 1, PremulOver4(b, _mm_loadu_si128(out + 1)));
  }
  for (; i < n; ++i) d[i] = PremulOver(s[i], d[i]);
}

}  // namespace lumi
