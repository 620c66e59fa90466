#pragma once
// Keeps the keyboard on a full-screen screensaver window. Any key must end a screensaver,
// but once another window has been open (a program that started and ended while the
// screensaver played) the keyboard focus may stay elsewhere or nowhere, and the key never
// reaches us. So the window grabs the keyboard, as screen savers do, and takes it again
// when the grab is lost or could not be had (another client held one): Keep() asks the X
// server at most every 250 milliseconds. Release() (also at destruction) lets go.
// GUI thread; the window must be an SDL window on X11 (elsewhere nothing is done).
#include <cstdint>

struct SDL_Window;

namespace lumi {

class TKeyboardHold {
public:
  TKeyboardHold() = default;
  ~TKeyboardHold() { Release(); }
  TKeyboardHold(const TKeyboardHold&) = delete;
  TKeyboardHold& operator=(const TKeyboardHold&) = delete;

  // Starts holding the keyboard on window (shown, or about to be).
  void Hold(SDL_Window* window);
  // Between frames or waits: grabs again when the keyboard is not ours.
  void Keep();
  void Release();
  bool Held() const { return FGrabbed; }

private:
  bool TryGrab();

  SDL_Window* FWindow = nullptr;
  void* FDisplay = nullptr;  // SDL's own connection: the grab must be made by the client that reads the keys
  unsigned long FXWindow = 0;
  bool FGrabbed = false;
  uint32_t FLastTry = 0;
};

}  // namespace lumi
