#include "platform/uMessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumi {

bool HaveDisplay() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0)) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void ShowPlayerMessage(const std::string& title, const std::string& text, bool error, SDL_Window* parent) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  // Under a test run the box would wait for a click nobody makes.
  const char* quiet = std::getenv("LUMI_NO_MESSAGE_BOX");
  if (!HaveDisplay() || (quiet && *quiet && std::strcmp(quiet, "0") != 0)) return;
  // SDL's box needs zenity or kdialog on some systems; without them it fails, and stderr
  // (and, for a failed show, the window itself) must do.
  if (SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, title.c_str(),
                               text.c_str(), parent) != 0)
    std::fprintf(stderr, "%s: (the message box could not be shown: %s)\n", title.c_str(), SDL_GetError());
}

}  // namespace lumi
