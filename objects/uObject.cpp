#include "objects/uObject.h"

#include <utility>

namespace lumi {

void TAnimObjects::Add(std::unique_ptr<TAnimObject> obj) {
  obj->SetObjIndex(Count());
  FObjects.push_back(std::move(obj));
}

void TAnimObjects::Delete(int32_t idx) {
  FObjects.erase(FObjects.begin() + idx);
  for (int32_t i = idx; i < Count(); ++i) FObjects[static_cast<size_t>(i)]->SetObjIndex(i);
}

void TAnimObjects::Swap(int32_t a, int32_t b) {
  std::swap(FObjects[static_cast<size_t>(a)], FObjects[static_cast<size_t>(b)]);
  FObjects[static_cast<size_t>(a)]->SetObjIndex(a);
  FObjects[static_cast<size_t>(b)]->SetObjIndex(b);
}

void TAnimObjects::Clear() { FObjects.clear(); }

void TAnimObjects::CreateObjectsFromData(const std::string&) { Clear(); }

std::string TAnimObjects::SaveAsData() {
  std::string out;
  for (auto& o : FObjects) out += o->GetData();
  return out;
}

}  // namespace lumi
