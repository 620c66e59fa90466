#include "engine/uClockOverlay.h"

#include "core/uMath.h"
#include "engine/uAnimEngine.h"

namespace lumi {

void TClockOverlay::Init(int32_t width, int32_t height) {
  FClock.SetColor(0xFFFFFF);
  FClock.SetTransparency(180);
  // Square, an eighth of the frame's width on both sides.
  (void)height;
  if (FEngine.ShowClock) FClock.Init(Round(width / 8.0), Round(width / 8.0));
}

bool TClockOverlay::Active() const { return FEngine.ShowClock; }

// The clock reads the local time itself; the elapsed time does not move it.
void TClockOverlay::Draw(TBitmap32& frame, uint32_t elapsedMs) {
  (void)elapsedMs;
  FDrawn = TRect{};
  if (!FClock.Drawable()) return;
  FClock.DrawOnto(frame);
  const TPoint p = FClock.GetPosition(frame.Width(), frame.Height());
  FDrawn = TRect{p.X, p.Y, p.X + FClock.Width(), p.Y + FClock.Height()};
}

void TClockOverlay::Damage(std::vector<TRect>& rects) const {
  if (FDrawn.Right > FDrawn.Left && FDrawn.Bottom > FDrawn.Top) rects.push_back(FDrawn);
}

}  // namespace lumi
