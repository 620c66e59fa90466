#pragma once
// TSnow: falling snow drawn over the composed frame. The engine creates it when the
// weather is switched on with WeatherType 1, sets Bitmap (the composed frame, borrowed)
// and SnowCount, calls Init, and then every frame hands over the frame's values and
// calls RenderSnow. Main thread only.
//
// The drawing of the flakes is not written yet: Init and RenderSnow keep the state the
// engine hands over and draw nothing, so the water frames are unaffected.
#include <cstdint>

#include "core/uBitmap32.h"

namespace lumi {

class TSnow {
public:
  int32_t SnowCount() const { return FSnowCount; }
  void SetSnowCount(int32_t v) { FSnowCount = v > 1000 ? 1000 : v; }
  TBitmap32* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap32* b) { FBitmap = b; }

  void Init();
  void RenderSnow();

  int32_t RenderTime = 0;   // ms since the previous frame
  int32_t Speed = 0;        // index into SpeedTable
  int32_t MasterSpeed = 0;  // percent
  int32_t Opacity = 0;      // tenths
  int32_t SnowSize = 8;     // largest flake size
  bool UseTimer = false;
  bool SeamlessMode = false;
  int32_t FrameCount = 36;

private:
  int32_t FSnowCount = 0;
  TBitmap32* FBitmap = nullptr;
};

}  // namespace lumi
