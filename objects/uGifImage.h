#pragma once
// A decoded GIF: logical screen, global colour table, frames with their own colour table,
// graphic control values (transparency, disposal, delay) and index rasters, and the loop
// count of the NETSCAPE2.0 extension.
//
// Decoding (giflib) reads record by record and checks sizes before it allocates: a
// logical screen above kMaxBitmapPixels, or frames that would take more than
// kMaxDecodedBytes as 32-bit pixels, are refused with ELumiError naming the file.
// Immutable after decoding except through the object that owns it (LoadGif adjusts the
// transparency and disposal of its frames before any painting starts).
#include <cstdint>
#include <string>
#include <vector>

#include "core/uBitmap32.h"

namespace lumi {

struct TGifColor {
  uint8_t R, G, B;
};

struct TGifFrame {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<TGifColor> LocalColors;  // empty: the global table
  std::vector<uint8_t> Indices;        // Width x Height, rows from the top (deinterlaced)
  bool HasControl = false;             // a graphic control extension precedes it
  bool Transparent = false;
  int32_t TransparentIndex = -1;
  int32_t Disposal = 0;  // 0, 1 keep; 2 restore to background; 3 restore previous
  int32_t DelayCs = 0;   // hundredths of a second
};

class TGifImage {
public:
  static constexpr int64_t kMaxDecodedBytes = int64_t{256} << 20;

  void LoadFromFile(const std::string& fileName);

  int32_t Width = 0, Height = 0;
  std::vector<TGifColor> GlobalColors;
  int32_t BackgroundIndex = 0;
  std::vector<TGifFrame> Frames;
  // -1: no loop extension (plays once); 0: forever; n: n repetitions after the first play.
  int32_t LoopCount = -1;
};

// First index 0..count-1 whose entry equals the colour (0x00RRGGBB), else -1.
int32_t IndexOfColor(const std::vector<TGifColor>& table, uint32_t rgb);

}  // namespace lumi
