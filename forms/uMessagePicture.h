#pragma once
// A reason drawn as a picture: the text a screensaver shows in its black window when its
// project cannot play, so that a person who sees only the screen learns why. Centred,
// wrapped to the width and sized to the window, so it stays readable from a preview box
// to a large screen. GUI thread (any thread: it touches only the bitmap).
#include <string>

#include "core/uBitmap32.h"

namespace lumi {

// Paints bmp black with title and reason (UTF-8) on it in light grey, centred.
void DrawMessagePicture(TBitmap32& bmp, const std::string& title, const std::string& reason);

}  // namespace lumi
