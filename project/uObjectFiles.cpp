// The picture file of an image or GIF object; captions have none.
#include "objects/uAnimImgObject.h"
#include "objects/uAnimObject.h"
#include "project/uBundleReader.h"

namespace lumi {

bool ObjectHasFile(TAnimObject& obj) { return dynamic_cast<TAnimImgObject*>(&obj) != nullptr; }

std::string ObjectFilename(TAnimObject& obj) {
  auto* img = dynamic_cast<TAnimImgObject*>(&obj);
  return img ? img->Filename() : std::string();
}

void SetObjectFilename(TAnimObject& obj, const std::string& fileName) {
  if (auto* img = dynamic_cast<TAnimImgObject*>(&obj)) img->SetFilename(fileName);
}

}  // namespace lumi
