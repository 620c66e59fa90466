#include "engine/uClockOverlay.h"

#include "core/uMath.h"
#include "engine/uAnimEngine.h"

namespace lumi {

void TClockOverlay::Init(int32_t width, int32_t height) {
  FClock.SetColor(0xFFFFFF);
  FClock.SetTransparency(180);
  if (FEngine.ShowClock) FClock.Init(Round(width / 8.0), Round(height / 8.0));
}

bool TClockOverlay::Active() const { return FEngine.ShowClock; }

// The clock's dial comes with the clock; until then the frame stays as it is.
void TClockOverlay::Draw(TBitmap32& frame, uint32_t elapsedMs) {
  (void)frame;
  (void)elapsedMs;
}

}  // namespace lumi
