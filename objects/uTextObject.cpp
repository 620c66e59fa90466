// Captions: lines of text that the renderer draws at one of nine places of the frame.
#include "objects/uObject.h"

namespace lumi {

void TTextObject::Init() {
  SetCurrOpacity(255);
  FOpacity = 10;  // a caption's stored opacity is not used; its fades run to full alpha
  TAnimObject::Init();
}

}  // namespace lumi
