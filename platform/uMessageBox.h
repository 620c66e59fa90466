#pragma once
// Messages for a person: always on stderr, and in a message box when a display exists.
#include <string>

struct SDL_Window;

namespace lumi {

void ShowPlayerMessage(const std::string& title, const std::string& utf8Text, bool error = true,
                       SDL_Window* parent = nullptr);
bool HaveDisplay();  // $DISPLAY or $WAYLAND_DISPLAY set, and not SDL's dummy driver

}  // namespace lumi
