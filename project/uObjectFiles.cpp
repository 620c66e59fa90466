// The file of an image or GIF object, reached through the object's description text so
// that the bundle code needs nothing beyond the object interface.
#include "core/uIniFiles.h"
#include "objects/uObject.h"
#include "project/uProjectExtractor.h"

namespace lumi {

bool ObjectHasFile(TAnimObject& obj) {
  std::string t = obj.ObjType();
  return t == "IMG" || t == "GIF";
}

std::string ObjectFilename(TAnimObject& obj) {
  TMemIniFile ini;
  ini.SetText(obj.GetData());
  return ini.ReadString("Obj" + std::to_string(obj.ObjIndex()), "Filename", "");
}

void SetObjectFilename(TAnimObject& obj, const std::string& fileName) {
  TMemIniFile ini;
  ini.SetText(obj.GetData());
  ini.WriteString("Obj" + std::to_string(obj.ObjIndex()), "Filename", fileName);
  obj.SetData(ini.Text("\r\n"));
}

}  // namespace lumi
