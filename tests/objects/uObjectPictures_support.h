#pragma once
// Picture files for the object tests, made in code: BMP and PNG through gdk-pixbuf, GIF
// through giflib.
#include <cstdint>
#include <string>
#include <vector>

#include "core/uBitmap32.h"

namespace lumi::test {

// Saves bmp (0xAARRGGBB) as "png" (with alpha when withAlpha) or "bmp".
void SavePicture(const std::string& path, const TBitmap32& bmp, const char* format, bool withAlpha);

struct TTestGifFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Indices;
  int TransparentIndex = -1;  // -1: no transparency
  int Disposal = 0;
  int DelayCs = 10;
};
// A GIF of the given screen and global colours (0xRRGGBB); loopCount -1 writes no
// NETSCAPE extension.
void SaveGif(const std::string& path, int width, int height, const std::vector<uint32_t>& colors,
             const std::vector<TTestGifFrame>& frames, int loopCount = 0);

}  // namespace lumi::test
