#pragma once
// The blend of an object's pixel over the frame: each of red, green and blue becomes
// (F * a + B * (255 - a)) div 255 and the alpha byte becomes a. The division by 255 is
// exact for every product that can occur (checked over all of them in the tests) and
// vectorizes, unlike a division instruction.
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

}  // namespace lumi
