#pragma once
// TSnow: falling snow drawn over the composed frame.
//
// Contract. The engine creates it when the weather is switched on with WeatherType 1,
// sets Bitmap (the composed frame, borrowed, already sized) and SnowCount, and calls Init;
// then every frame, after the objects are drawn, it hands over RenderTime (the frame's
// elapsed ms), MasterSpeed, Speed, Opacity, SnowSize, UseTimer and SeamlessMode and calls
// RenderSnow, which moves every flake one step and draws it as a soft dot or ball whose
// size stands for its nearness (or Step, then DrawSnow: the engine learns where the
// flakes will be drawn before they are). One thread (the renderer's); randomness from the
// process-wide generator, so a fixed seed repeats the snow.
//
// Values outside their range play safely: a negative count reads as 0, a Speed outside
// the speed table as its nearest end, an Opacity outside 0..10 as its nearest end, a
// RenderTime below 0 like one above a second. Sizes keep to SnowSize-2..SnowSize, so with
// a SnowSize of 1 or 2 a flake of size 0 pauses (and one below 0 rises) until its size
// wanders back; a SnowSize below 1 would send every flake away for good and plays as 1,
// with all flakes of size 1.
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi {

// One flake: (X, Y) its centre; Distance its size and nearness (larger is nearer, bigger,
// faster and more opaque).
struct TSnowRec {
  double X = 0, Y = 0;
  int32_t Distance = 0;
  double DirX = 0;  // normal mode: sideways drift -1, 0 or +1 per unit step
  double DirY = 0;  // seamless mode: fall in pixels per frame
};

class TSnow {
public:
  static constexpr int32_t kMaxFlakes = 1000;

  int32_t SnowCount() const { return FSnowCount; }
  void SetSnowCount(int32_t v) { FSnowCount = v < 0 ? 0 : v > kMaxFlakes ? kMaxFlakes : v; }
  TBitmap32* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap32* b) { FBitmap = b; }

  // (Re)creates the flakes for SnowCount, SnowSize and the bitmap's size. Seamless mode
  // makes groups of three flakes a third of the height apart and trims SnowCount to a
  // multiple of 3.
  void Init();
  // One step of every flake, then the flakes drawn onto Bitmap: Step, then DrawSnow.
  void RenderSnow();
  // One step of every flake over Bitmap's size.
  void Step();
  // The flakes drawn onto Bitmap where the last Step left them.
  void DrawSnow();

  // A flake of size s centred on (px, py): white dots for the small sizes, the centre dot
  // and two balls over it for the large ones.
  void DrawFlake(int px, int py, int s);
  // Horizontal lines of colour Col over the disc of the radius around (px, py).
  void DrawBall(int px, int py, int radius, TColor32 Col);

  // Balls up to this radius are drawn from a table of row widths, row by row.
  static constexpr int kSpanRadius = 16;

  std::vector<TSnowRec>& Flakes() { return FSnow; }
  // The box of every pixel DrawFlake(px, py, s) may draw, unclipped: the small sizes reach
  // one pixel up and left and two down and right of the centre, a ball its radius.
  static TRect FlakeBox(int px, int py, int s);
  // FlakeBox of every flake as the last Step placed it.
  void FlakeBoxes(std::vector<TRect>& rects) const;
  double StepSize() const;
  // The largest flake size in play (SnowSize, at least 1).
  int32_t MaxSize() const { return SnowSize < 1 ? 1 : SnowSize; }

  int32_t RenderTime = 0;   // ms since the previous frame
  int32_t Speed = 2;        // index into SpeedTable
  int32_t MasterSpeed = 0;  // percent
  int32_t Opacity = 0;      // tenths
  int32_t SnowSize = 8;     // largest flake size S; flakes take sizes S-2..S
  bool UseTimer = true;
  bool SeamlessMode = false;
  int32_t FrameCount = 36;  // seamless mode: frames over which the pattern repeats

private:
  // A flake's rounded centre and size, as this frame draws it.
  struct TSpot {
    int X, Y, S;
  };
  void Prefetch(const TSpot& f) const;
  void DrawBallPair(int px, int py, int r, TColor32 ae, TColor32 ac);

  int32_t FSnowCount = 0;
  std::vector<TSpot> FSpots;
  TBitmap32* FBitmap = nullptr;
  std::vector<TSnowRec> FSnow;
};

}  // namespace lumi
