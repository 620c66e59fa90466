#pragma once
// A decoded GIF: logical screen, global colour table, frames with their own colour table,
// graphic control values (transparency, disposal, delay) and index rasters, and the loop
// count of the NETSCAPE2.0 extension.
//
// Decoding (giflib) reads record by record and checks sizes before it allocates. Refused
// with ELumiError naming the file: a logical screen or a frame with a side above
// kMaxSide (more than can be shown), and a GIF whose object would take more than
// kMaxDecodedBytes in all: the frames' index rasters and every screen-sized canvas the
// object keeps (its two bitmaps, the first frame's canvas, and for an animation the
// painter's canvas, its back buffer and the area a "restore previous" frame saves). The
// bytes are also reserved against kMaxProcessBytes for every GIF of the process together,
// held as long as the image lives, so that a scene of many large GIFs plays the ones that
// fit and warns about the others instead of running out of memory.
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
  static constexpr int64_t kMaxProcessBytes = int64_t{512} << 20;
  static constexpr int32_t kMaxSide = 4096;
  // How many screen-sized 32-bit canvases an object keeps for a still and for an
  // animated GIF (see above).
  static constexpr int kStillCanvases = 3, kAnimatedCanvases = 5;

  TGifImage() = default;
  ~TGifImage();
  TGifImage(const TGifImage&) = delete;
  TGifImage& operator=(const TGifImage&) = delete;

  void LoadFromFile(const std::string& fileName);
  // What this image holds reserved against kMaxProcessBytes (0 before a load).
  int64_t ReservedBytes() const { return FReserved; }
  // Every GIF image of the process together.
  static int64_t ProcessReservedBytes();

  int32_t Width = 0, Height = 0;
  std::vector<TGifColor> GlobalColors;
  int32_t BackgroundIndex = 0;
  std::vector<TGifFrame> Frames;
  // -1: no loop extension (plays once); 0: forever; n: n repetitions after the first play.
  int32_t LoopCount = -1;

private:
  void Decode(const std::string& fileName);
  bool Reserve(int64_t bytes);  // false when the process budget has no room for them
  void ReleaseAll();
  int64_t FReserved = 0;
};

// First index 0..count-1 whose entry equals the colour (0x00RRGGBB), else -1.
int32_t IndexOfColor(const std::vector<TGifColor>& table, uint32_t rgb);

}  // namespace lumi
