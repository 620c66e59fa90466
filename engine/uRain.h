#pragma once
// TRain: falling rain drawn over the composed frame.
//
// Contract. The engine creates it when the weather is switched on with WeatherType 2,
// sets MasterLength 10, Bitmap (the composed frame, borrowed, already sized) and
// RainCount, and calls Init; then every frame, after the objects are drawn, it hands over
// RenderTime (the frame's elapsed ms), MasterSpeed, Speed, MasterLength, Opacity,
// Direction and UseTimer and calls RenderRain, which moves every drop one step and draws
// it as a two-part streak (or Step, then DrawRain: the engine learns where the streaks
// will be drawn before they are). One thread (the renderer's); randomness from the
// process-wide generator, so a fixed seed repeats the rain.
//
// Values outside their range play safely: a negative count reads as 0, a Speed outside
// the speed table as its nearest end, an Opacity outside 0..10 as its nearest end, and a
// RenderTime below 0 (a clock that ran backwards) like one above a second.
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"

namespace lumi {

// One drop. (X, Y) is the upper end of its streak; Distance (2 far .. 4 near) sets its
// speed, length, brightness and alpha; Length (1..4) its length factor.
struct TRainRec {
  double X = 0, Y = 0;
  int32_t Distance = 2;
  int32_t Length = 1;
  double DirX = 0;  // drawn at Init, read by no mode
  double DirY = 0;  // seamless mode: fall in pixels per frame
};

class TRain {
public:
  static constexpr int32_t kMaxDrops = 1000;

  int32_t RainCount() const { return FRainCount; }
  void SetRainCount(int32_t v) { FRainCount = v < 0 ? 0 : v > kMaxDrops ? kMaxDrops : v; }
  TBitmap32* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap32* b) { FBitmap = b; }

  // (Re)creates the drops for RainCount and the bitmap's size. Seamless mode makes groups
  // of three drops a third of the height apart and trims RainCount to a multiple of 3.
  void Init();
  // One step of every drop, then the drops drawn onto Bitmap: Step, then DrawRain.
  void RenderRain();
  // One step of every drop over Bitmap's size.
  void Step();
  // The drops as they stand, drawn (tests place drops by hand through this).
  void DrawRain();

  // Where a drop's streak runs: from (X1, Y1) to the split (Xm, Ym), three quarters
  // down, and on to (X2, Y2).
  struct TStreak {
    int X1, Y1, Xm, Ym, X2, Y2;
  };
  // drift: cos(Direction), taken once per frame.
  TStreak Streak(const TRainRec& d, double drift) const;
  // Adds a box [Left, Right) x [Top, Bottom) per drop holding every pixel DrawRain may
  // change for it.
  void StreakBounds(std::vector<TRect>& rects) const;

  std::vector<TRainRec>& Drops() { return FRain; }
  const std::vector<TRainRec>& Drops() const { return FRain; }
  // Pixels per unit of Distance and pixel of fall in this frame's step.
  double StepSize() const;

  int32_t RenderTime = 0;    // ms since the previous frame
  int32_t Speed = 2;         // index into SpeedTable
  int32_t Direction = 0;     // degrees; cos(Direction) is the sideways drift per pixel of fall
  int32_t MasterSpeed = 0;   // percent
  int32_t MasterLength = 0;  // streak length in tenths
  int32_t Opacity = 0;       // tenths
  bool UseTimer = true;
  bool SeamlessMode = false;
  int32_t FrameCount = 36;   // seamless mode: frames over which the pattern repeats

private:
  int32_t FRainCount = 0;
  TBitmap32* FBitmap = nullptr;
  std::vector<TRainRec> FRain;
};

// Alphas of a drop's upper three quarters (tail) and lower quarter (head) at a distance
// 2..4 and an opacity in tenths.
uint32_t RainTailAlpha(int32_t distance, int32_t opacity);
uint32_t RainHeadAlpha(int32_t distance, int32_t opacity);

}  // namespace lumi
