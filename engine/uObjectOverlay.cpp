#include "engine/uObjectOverlay.h"

#include "engine/uAnimEngine.h"
#include "objects/uObject.h"
#include "objects/uObjectPicture.h"
#include "project/uPictureLoader.h"

namespace lumi {

TObjectOverlay::TObjectOverlay(const TAnimEngine& engine) : FEngine(engine) {
  // The objects load their pictures at Play (InitRender); they sit below the project's
  // codecs, so the engine hands them the project's loader.
  static const bool installed = [] {
    SetObjectPictureLoader([](const std::string& fileName) {
      TLoadedPicture p = LoadPictureFromFile(fileName);
      return TObjectPicture{std::move(p.Bitmap), p.HasAlpha};
    });
    return true;
  }();
  (void)installed;
}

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
