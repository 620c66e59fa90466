#include "platform/uDisplayCheck.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace lumi {

// The check's connection, kept open from a check that answered in time until the
// program's own connection is made. Main thread only.
static Display* gHeldDisplay = nullptr;

void ReleaseDisplayCheck() {
  if (gHeldDisplay) XCloseDisplay(gHeldDisplay);
  gHeldDisplay = nullptr;
}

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
  // A connection that comes too late is closed by the thread itself.
  struct TAttempt {
    std::mutex Lock;
    bool Abandoned = false;
    std::promise<Display*> Opened;
  };
  auto attempt = std::make_shared<TAttempt>();
  std::future<Display*> answer = attempt->Opened.get_future();
  std::thread([attempt] {
    Display* dpy = XOpenDisplay(nullptr);
    std::lock_guard<std::mutex> lock(attempt->Lock);
    if (attempt->Abandoned) {
      if (dpy) XCloseDisplay(dpy);
      return;
    }
    attempt->Opened.set_value(dpy);
  }).detach();
  if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
    std::lock_guard<std::mutex> lock(attempt->Lock);
    // Unless it answered just now after all.
    if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      attempt->Abandoned = true;
      return "cannot open display \"" + name + "\": the X server does not answer";
    }
  }
  Display* dpy = answer.get();
  if (!dpy) return "cannot open display \"" + name + "\": no X server there lets us in";
  ReleaseDisplayCheck();
  gHeldDisplay = dpy;
  return {};
}

void UseX11Driver() {
  if (!OtherDriverChosen()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Read by SDL's X11 driver when it starts; otherwise the class would be the file's name.
  setenv("SDL_VIDEO_X11_WMCLASS", "lumivale", 0);
}

}  // namespace lumi
