#pragma once
// A reason drawn as a picture: the text a screensaver shows in its black window when its
// project cannot play, so that a person who sees only the screen learns why, and the face
// of the small box a program window shows for the same reason. Centred, wrapped to the
// width (a long path is broken inside, never cut at the edges) and sized to the window, so
// it stays readable from a preview box to a large screen. Any thread: only the bitmap is
// touched.
#include <string>
#include <vector>

#include "core/uBitmap32.h"

namespace lumi {

// Paints bmp black with title and reason (UTF-8) on it in light grey, centred.
void DrawMessagePicture(TBitmap32& bmp, const std::string& title, const std::string& reason);

// The message box of a program window: its size, where it stands on the screen, and its
// text in lines. Fitted to the screen (never wider than 60 % of it, nor than 640 pixels),
// centred on it, the text wrapped; lines that do not fit the screen's height end in "...".
struct TMessageBoxLayout {
  int X = 0, Y = 0, W = 0, H = 0;
  std::vector<std::string> Lines;
  double FontSize = 14;
  double LineStep = 19;
  int Margin = 16;
  // The OK button, in box coordinates.
  int ButtonX = 0, ButtonY = 0, ButtonW = 0, ButtonH = 0;
};
TMessageBoxLayout LayoutMessageBox(const std::string& text, int screenW, int screenH);
// The box's face: light grey, the text in black, an OK button at the bottom right.
void DrawMessageBox(TBitmap32& bmp, const TMessageBoxLayout& layout);

}  // namespace lumi
