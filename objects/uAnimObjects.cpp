/*
 * Keeps an owned list in which position and object index agree, so Add, Delete and Swap each
 * renumber what they move. The threading choice is held here and handed to an object when it is
 * added or when the choice changes; Step then animates only the running objects without a thread.
 * Reading a description rebuilds the list through Add, and saving joins the objects' own texts.
 */
#include "objects/uAnimObjects.h"

#include <utility>

#include "core/uIniFiles.h"
#include "objects/uGifObject.h"
#include "objects/uImgObject.h"
#include "objects/uTextObject.h"

namespace lumi {

TAnimObjects::~TAnimObjects() { Clear(); }

void TAnimObjects::Add(std::unique_ptr<TAnimObject> obj) {
  // Count() is taken before the append, so it equals the position the object is about to get.
  obj->SetObjIndex(Count());
  obj->SetThreaded(FThreaded);
  FObjects.push_back(std::move(obj));
}

void TAnimObjects::Delete(int32_t idx) {
  FObjects[static_cast<size_t>(idx)].reset();
  FObjects.erase(FObjects.begin() + idx);
  for (int32_t i = idx; i < Count(); ++i) FObjects[static_cast<size_t>(i)]->SetObjIndex(i);
}

void TAnimObjects::Swap(int32_t srcIdx, int32_t destIdx) {
  std::swap(FObjects[static_cast<size_t>(srcIdx)], FObjects[static_cast<size_t>(destIdx)]);
  FObjects[static_cast<size_t>(srcIdx)]->SetObjIndex(srcIdx);
  FObjects[static_cast<size_t>(destIdx)]->SetObjIndex(destIdx);
}

void TAnimObjects::Clear() {
  // Destroyed one by one in list order, each ending its own threads first.
  for (auto& o : FObjects) o.reset();
  FObjects.clear();
}

void TAnimObjects::CreateObjectsFromData(const std::string& st) {
  Clear();
  TMemIniFile ini;
  ini.SetText(st);
  for (int32_t i = 0; i <= kMaxObjectSection; ++i) {
    const std::string type = ini.ReadString("Obj" + std::to_string(i), "ObjType", "");
    std::unique_ptr<TAnimObject> obj;
    if (type == "GIF") obj = std::make_unique<TGifObject>();
    else if (type == "IMG") obj = std::make_unique<TImgObject>();
    else if (type == "TXT") obj = std::make_unique<TTextObject>();
    else continue;
    // The move below empties obj, so the raw pointer is kept to reach the object once the list
    // owns it.
    TAnimObject* o = obj.get();
    // Add first: the object reads the section numbered by its list index.
    Add(std::move(obj));
    o->ReadData(ini);
  }
}

std::string TAnimObjects::SaveAsData() {
  std::string out;
  for (auto& o : FObjects) out += kDescriptionLineBreak + o->GetData();
  return out;
}

void TAnimObjects::SetThreaded(bool v) {
  // Remembered as well as passed on, because Add applies it to objects that arrive later.
  FThreaded = v;
  for (auto& o : FObjects) o->SetThreaded(v);
}

void TAnimObjects::Step() {
  for (auto& o : FObjects)
    if (o->MoveThreadRunning() && !o->Threaded()) o->Animate();
}

}  // namespace lumi
