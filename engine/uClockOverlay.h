#pragma once
// TClockOverlay: the small translucent analog clock in a corner of the composed frame,
// last of the overlays. The engine owns it and calls it as TOverlay says; it is active
// while the engine's ShowClock is on. It owns the TClock whose colour, transparency and
// size it sets at Init (square, an eighth of the frame's width, when the clock is shown);
// the engine sets the clock's Position through TAnimEngine::Clock(). Prepare finds the
// dial's corner of the frame size Init gave; Draw places the dial there (TClock::DrawOnto).
// Engine thread only.
#include <cstdint>

#include "engine/uClock.h"
#include "engine/uOverlay.h"

namespace lumi {

class TClockOverlay final : public TOverlay {
public:
  TClockOverlay() = default;

  TClock& Clock() { return FClock; }

  void Init(const TOverlayInputs& in, int32_t width, int32_t height) override;
  bool Active(const TOverlayInputs& in) const override;
  void Prepare(const TOverlayInputs& in, uint32_t elapsedMs) override;
  void Damage(std::vector<TRect>& rects) const override;
  void Draw(TBitmap32& frame, const TOverlayInputs& in) override;

private:
  TClock FClock;
  int32_t FWidth = 0, FHeight = 0;  // the frame's size (Init)
  TRect FDrawn{};  // where the coming Draw puts the dial
};

}  // namespace lumi
