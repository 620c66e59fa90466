#pragma once
// TObjectOverlay: draws the project's moving pictures, GIFs and captions onto the composed
// frame, first of the overlays. The engine owns it and calls it as TOverlay says; it is
// active while the project has objects (even when ObjectEnabled hides them, so the frame
// the window presents does not switch bitmaps when objects are toggled), and draws only
// while the engine's ObjectEnabled is on.
//
// The objects' motion threads write their positions as std::atomic values; Draw reads
// them on the engine's thread. The engine starts and stops the objects themselves
// (InitRender, RenderStop).
#include <cstdint>

#include "engine/uOverlay.h"

namespace lumi {

class TAnimEngine;

class TObjectOverlay final : public TOverlay {
public:
  explicit TObjectOverlay(const TAnimEngine& engine);

  void Init(int32_t width, int32_t height) override;
  bool Active() const override;
  void Draw(TBitmap32& frame, uint32_t elapsedMs) override;

private:
  const TAnimEngine& FEngine;
  int32_t FWidth = 0, FHeight = 0;
};

}  // namespace lumi
