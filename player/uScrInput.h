#pragma once
// When input ends the screensaver: any key, any mouse button, or a mouse move of more
// than 2 pixels between consecutive move events, after the first five moves (the window
// system sends a few of its own when the window appears). Nothing counts in window mode
// (a program build) or once closing has begun. Pure state, fed by the window's events on
// the GUI thread; each call answers whether the window should be asked to close.
namespace lumi {

class TScrInput {
public:
  explicit TScrInput(bool windowedMode) : FWindowedMode(windowedMode) {}

  // Show: forget the last position (the skip count is not touched).
  void ResetMouse() { LastMouseX = -1; LastMouseY = -1; }
  void SetClosing() { FClosing = true; }
  bool Closing() const { return FClosing; }
  // A close query that reaches the password step ignores the next five moves again.
  void RestartSkip() { MouseSkipCount = 5; }

  bool MouseMove(int x, int y);
  bool MouseDown() const { return !FWindowedMode && !FClosing; }
  bool KeyDown() const { return !FWindowedMode && !FClosing; }

  int LastMouseX = -1;
  int LastMouseY = -1;
  int MouseSkipCount = 5;

private:
  bool FWindowedMode;
  bool FClosing = false;
};

}  // namespace lumi
