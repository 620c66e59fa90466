#include "platform/uDisplayCheck.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace lumi {

static bool OtherDriverChosen() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  return drv && *drv && std::strcmp(drv, "x11") != 0;
}

std::string DisplayProblem(int timeoutMs) {
  if (OtherDriverChosen()) return {};
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return "cannot open display: DISPLAY is not set (run it from a desktop session, or set DISPLAY, e.g. :0)";
  const std::string name = display;
  // The connection is tried on a thread of its own: a server that never answers must not
  // hold the program. Such a thread is left behind; the program ends right after.
  auto opened = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = opened->get_future();
  std::thread([opened] {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy) XCloseDisplay(dpy);
    opened->set_value(dpy != nullptr);
  }).detach();
  if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
    return "cannot open display \"" + name + "\": the X server does not answer";
  if (!answer.get()) return "cannot open display \"" + name + "\": no X server there lets us in";
  return {};
}

void UseX11Driver() {
  if (!OtherDriverChosen()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Read by SDL's X11 driver when it starts; otherwise the class would be the file's name.
  setenv("SDL_VIDEO_X11_WMCLASS", "lumivale", 0);
}

}  // namespace lumi
