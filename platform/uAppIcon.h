#pragma once
// The player's window icon: a moon over rippling water, drawn in code at 48 x 48 so that
// no file has to travel with a built screensaver. GUI thread, after the window exists.
// The build draws the same icon at the desktop's sizes (app/make_icons.cpp) for the
// hicolor icon theme.
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace lumi {

constexpr int kAppIconSize = 48;
// The icon's pixels at size x size, 0xAARRGGBB, row by row.
std::vector<uint32_t> AppIconPixels(int size = kAppIconSize);
void SetAppIcon(SDL_Window* window);

}  // namespace lumi
