#include "platform/uAppIcon.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace lumi {

std::vector<uint32_t> AppIconPixels(int size) {
  const int n = size;
  const double k = n / 48.0;  // the ripples' lines were drawn for 48 pixels
  std::vector<uint32_t> px(static_cast<size_t>(n) * n, 0);
  const double r = n * 0.16;  // corner radius of the tile
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Rounded tile: outside the corners stays transparent.
      const double cx = std::clamp<double>(x + 0.5, r, n - r), cy = std::clamp<double>(y + 0.5, r, n - r);
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r) continue;
      const double t = static_cast<double>(y) / n;
      uint32_t R = static_cast<uint32_t>(30 + 60 * t), G = static_cast<uint32_t>(40 + 70 * t),
               B = static_cast<uint32_t>(110 + 80 * t);
      if (std::hypot(x - n * 0.66, y - n * 0.3) < n * 0.15) R = 250, G = 240, B = 200;  // the moon
      // Three ripples across the lower half.
      for (int i = 0; i < 3; ++i) {
        const double wave = n * (0.6 + 0.12 * i) + 2.0 * k * std::sin((x / k + 7 * i) * 0.45);
        if (std::fabs(y - wave) < 1.2 * k) R = 170, G = 215, B = 245;
      }
      px[static_cast<size_t>(y) * n + x] = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
  }
  return px;
}

void SetAppIcon(SDL_Window* window) {
  std::vector<uint32_t> px = AppIconPixels();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kAppIconSize, kAppIconSize, 32, kAppIconSize * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(window, s);  // SDL copies the pixels
  SDL_FreeSurface(s);
}

}  // namespace lumi
