#pragma once
// TAnimObjects: a project's objects in drawing order (index 0 drawn first), and the object
// description text that stores them (its form: objects/uAnimObject.h).
//
// Who calls what: the project loader calls CreateObjectsFromData, the project writer
// SaveAsData; all on the main thread, while no object is playing. Offline rendering turns
// the objects' threads off (SetThreaded(false)) and runs their steps itself (Step) on its
// virtual clock.
//
// The list owns its objects, and an object's ObjIndex always equals its position. Indices
// given to Delete and Swap must lie in 0..Count()-1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/uAnimObject.h"

namespace lumi {

class TAnimObjects {
public:
  TAnimObjects() = default;
  ~TAnimObjects();
  TAnimObjects(const TAnimObjects&) = delete;
  TAnimObjects& operator=(const TAnimObjects&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FObjects.size()); }
  TAnimObject* Objects(int32_t i) const { return FObjects[static_cast<size_t>(i)].get(); }
  // Appends obj and gives it the index Count() - 1.
  void Add(std::unique_ptr<TAnimObject> obj);
  // Destroys the object at idx; the later objects move down and are renumbered.
  void Delete(int32_t idx);
  // Exchanges two entries and their indices.
  void Swap(int32_t srcIdx, int32_t destIdx);
  void Clear();
  // Whether the objects run their own threads (the default) or the caller steps them;
  // objects added later follow the setting.
  void SetThreaded(bool v);
  // One motion step of every playing object, in list order, on the caller's thread.
  void Step();
  // Replaces the contents with the objects the description text st describes: sections
  // Obj0..Obj100 whose "ObjType" is exactly "GIF", "IMG" or "TXT", in number order.
  void CreateObjectsFromData(const std::string& st);
  // The description text of all objects in list order: CR LF before each section.
  std::string SaveAsData();

  // The highest section number looked at when a description is read.
  static constexpr int32_t kMaxObjectSection = 100;

private:
  std::vector<std::unique_ptr<TAnimObject>> FObjects;
  bool FThreaded = true;
};

}  // namespace lumi
