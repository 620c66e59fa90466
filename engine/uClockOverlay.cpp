#include "engine/uClockOverlay.h"

#include "core/uMath.h"

namespace lumi {

void TClockOverlay::Init(const TOverlayInputs& in, int32_t width, int32_t height) {
  FClock.SetColor(0xFFFFFF);
  FClock.SetTransparency(180);
  FWidth = width;
  FHeight = height;
  // Square, an eighth of the frame's width on both sides.
  if (in.ShowClock) FClock.Init(Round(width / 8.0), Round(width / 8.0));
}

bool TClockOverlay::Active(const TOverlayInputs& in) const { return in.ShowClock; }

// The clock reads the local time itself when it is drawn; the elapsed time does not move it.
void TClockOverlay::Prepare(const TOverlayInputs& in, uint32_t elapsedMs) {
  (void)in;
  (void)elapsedMs;
  FDrawn = TRect{};
  if (FClock.Width() <= 0 || FClock.Height() <= 0) return;
  const TPoint p = FClock.GetPosition(FWidth, FHeight);
  FDrawn = TRect{p.X, p.Y, p.X + FClock.Width(), p.Y + FClock.Height()};
}

void TClockOverlay::Draw(TBitmap32& frame, const TOverlayInputs& in) {
  (void)in;
  if (FClock.Width() <= 0 || FClock.Height() <= 0) return;
  FClock.DrawOnto(frame);
}

void TClockOverlay::Damage(std::vector<TRect>& rects) const {
  if (FDrawn.Right > FDrawn.Left && FDrawn.Bottom > FDrawn.Top) rects.push_back(FDrawn);
}

}  // namespace lumi
