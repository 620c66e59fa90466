#pragma once
// PLACEHOLDER interface of the animated objects, to be completed by the objects work.
// What other units rely on (keep these names and meanings):
//  - TAnimObjects: Count(), Objects(i), Add (takes ownership, sets ObjIndex), Delete,
//    Swap, Clear, CreateObjectsFromData(text) (replaces the contents; throws ELumiError
//    on a fault), SaveAsData() -> 8-bit text.
//  - TAnimObject: ObjIndex(), ObjType() ("IMG", "GIF", "TXT"), GetData() -> its section
//    text, SetDisplayRect, SetImgWidth, SetImgHeight (renderer, before Play), Play(),
//    Stop(); image kinds: Filename()/SetFilename().
#include <memory>
#include <string>
#include <vector>

#include "core/uTypes.h"

namespace lumi {

class TAnimObject {
public:
  virtual ~TAnimObject() = default;
  virtual std::string ObjType() const = 0;
  virtual std::string GetData() = 0;
  virtual void SetData(const std::string& st) = 0;

  int32_t ObjIndex() const { return FIdx; }
  void SetObjIndex(int32_t i) { FIdx = i; }
  void SetDisplayRect(const TRect& r) { FDisplayRect = r; }
  const TRect& DisplayRect() const { return FDisplayRect; }
  void SetImgWidth(int32_t v) { FImgWidth = v; }
  void SetImgHeight(int32_t v) { FImgHeight = v; }
  int32_t ImgWidth() const { return FImgWidth; }
  int32_t ImgHeight() const { return FImgHeight; }
  virtual void Play() {}
  virtual void Stop() {}

protected:
  int32_t FIdx = 0;
  int32_t FImgWidth = 0;
  int32_t FImgHeight = 0;
  TRect FDisplayRect;
};

class TAnimObjects {
public:
  int32_t Count() const { return static_cast<int32_t>(FObjects.size()); }
  TAnimObject* Objects(int32_t i) const { return FObjects[static_cast<size_t>(i)].get(); }
  void Add(std::unique_ptr<TAnimObject> obj);
  void Delete(int32_t idx);
  void Swap(int32_t srcIdx, int32_t destIdx);
  void Clear();
  void CreateObjectsFromData(const std::string& st);
  std::string SaveAsData();

private:
  std::vector<std::unique_ptr<TAnimObject>> FObjects;
};

}  // namespace lumi
