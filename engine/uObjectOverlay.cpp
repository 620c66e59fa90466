#include "engine/uObjectOverlay.h"

#include "engine/uAnimEngine.h"
#include "objects/uObject.h"

namespace lumi {

void TObjectOverlay::Init(int32_t width, int32_t height) {
  FWidth = width;
  FHeight = height;
}

bool TObjectOverlay::Active() const { return FEngine.Objects() != nullptr && FEngine.Objects()->Count() > 0; }

// The objects' drawing comes with the object kinds; until then a frame shows none.
void TObjectOverlay::Draw(TBitmap32& frame, uint32_t elapsedMs) {
  (void)frame;
  (void)elapsedMs;
  if (!FEngine.ObjectEnabled) return;
}

}  // namespace lumi
