#pragma once
// The player's window icon: a moon over rippling water, drawn in code at 48 x 48 so that
// no file has to travel with a built screensaver. GUI thread, after the window exists.
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace lumi {

constexpr int kAppIconSize = 48;
// The icon's pixels, 0xAARRGGBB, row by row.
std::vector<uint32_t> AppIconPixels();
void SetAppIcon(SDL_Window* window);

}  // namespace lumi
