#pragma once
// Questions about X11 windows that belong to someone else (the preview box, the window
// xscreensaver hands over), asked on a connection of our own so that a bad id raises no
// fatal X error in SDL's connection.
#include <cstdint>
#include <optional>
#include <string>

struct SDL_Window;

namespace lumi {

// A decimal window id, digits only; nullopt otherwise (also on overflow).
std::optional<uint64_t> ParseDecimalId(const std::string& text);
// A window id as xscreensaver gives it: decimal or "0x" hexadecimal.
std::optional<uint64_t> ParseWindowId(const std::string& text);

struct TX11WindowInfo {
  bool Exists = false;
  bool Viewable = false;
  int Width = 0;
  int Height = 0;
};

// Exists is false when the id names no window (or there is no X display).
TX11WindowInfo QueryX11Window(uint64_t id);

// The same question asked repeatedly over one connection (a foreign window's size is
// watched while playing into it: SDL hears of no size change of a window it did not make).
class TX11Watch {
public:
  TX11Watch();
  ~TX11Watch();
  TX11Watch(const TX11Watch&) = delete;
  TX11Watch& operator=(const TX11Watch&) = delete;
  TX11WindowInfo Query(uint64_t id);

private:
  void* FDisplay = nullptr;
};
// Errors about windows and drawables that vanished (a foreign window destroyed while we
// draw into it) are ignored instead of ending the process, which is what Xlib's default
// handler does; the window watch then notices the loss and closes in order. Call after
// SDL_Init (it replaces the handler SDL installed, and passes other errors on to it).
void TolerateVanishedWindows();

// SDL's handle on a window someone else made (the preview box, xscreensaver's window), to
// draw into through a TPresenter; null when SDL cannot take it. SDL_DestroyWindow on it
// lets go of the window without destroying it. After SDL_Init (video).
SDL_Window* TakeForeignWindow(uint64_t id);

// The root window of the default screen (0 without a display).
uint64_t X11RootWindow();
// The window xscreensaver asks us to draw into: $XSCREENSAVER_WINDOW (decimal or 0x-hex),
// else the root window.
uint64_t XssTargetWindow();

}  // namespace lumi
