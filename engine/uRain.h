#pragma once
// TRain: falling rain drawn over the composed frame. The engine creates it when the
// weather is switched on with WeatherType 2, sets Bitmap (the composed frame, borrowed)
// and RainCount, calls Init, and then every frame hands over the frame's values and
// calls RenderRain. Main thread only.
//
// The drawing of the drops is not written yet: Init and RenderRain keep the state the
// engine hands over and draw nothing, so the water frames are unaffected.
#include <cstdint>

#include "core/uBitmap32.h"

namespace lumi {

class TRain {
public:
  int32_t RainCount() const { return FRainCount; }
  void SetRainCount(int32_t v) { FRainCount = v > 1000 ? 1000 : v; }
  TBitmap32* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap32* b) { FBitmap = b; }

  void Init();
  void RenderRain();

  int32_t RenderTime = 0;   // ms since the previous frame
  int32_t Speed = 0;        // index into SpeedTable
  int32_t MasterSpeed = 0;  // percent
  int32_t MasterLength = 0; // streak length in tenths
  int32_t Opacity = 0;      // tenths
  int32_t Direction = 0;    // degrees
  bool UseTimer = false;
  bool SeamlessMode = false;
  int32_t FrameCount = 36;

private:
  int32_t FRainCount = 0;
  TBitmap32* FBitmap = nullptr;
};

}  // namespace lumi
