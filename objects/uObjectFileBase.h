#pragma once
// TObjectFileBase and the picture file names of the object description.
//
// Picture file names in the description: a file in the common images folder is written as
// its bare name; a name read that names no existing file is looked up in that folder.
//
// While a TObjectFileBase lives on this thread, an object file name that does not exist is
// looked for beside that project file and below its folder (core/uStoredFiles.h) before
// the common folder; a name found nowhere is then kept as stored, so that whoever needs
// the file can say every place it looked at. Project loading holds one for its objects.
#include <string>

namespace lumi {

std::string ShortenObjectFileName(const std::string& fileName);
std::string ExpandObjectFileName(const std::string& fileName);
std::string CommonImagesDir();  // the common folder's "images/"

class TObjectFileBase {
public:
  explicit TObjectFileBase(const std::string& projectPath);
  ~TObjectFileBase();
  TObjectFileBase(const TObjectFileBase&) = delete;
  TObjectFileBase& operator=(const TObjectFileBase&) = delete;

private:
  std::string FPrevious;
  bool FHadPrevious;
};

}  // namespace lumi
