#include "objects/uObjectFileBase.h"

#include "config/uFolders.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uStoredFiles.h"

namespace lumi {

std::string CommonImagesDir() { return GetCommonDir() + "images/"; }

std::string ShortenObjectFileName(const std::string& fileName) {
  // ExtractFilePath keeps the trailing delimiter, so it compares with the folder as is.
  if (ExtractFilePath(fileName) == CommonImagesDir()) return ExtractFileName(fileName);
  return fileName;
}

namespace {
thread_local std::string t_projectPath;
thread_local bool t_haveProject = false;
}  // namespace

TObjectFileBase::TObjectFileBase(const std::string& projectPath)
    : FPrevious(t_projectPath), FHadPrevious(t_haveProject) {
  t_projectPath = projectPath;
  t_haveProject = true;
}

TObjectFileBase::~TObjectFileBase() {
  t_projectPath = FPrevious;
  t_haveProject = FHadPrevious;
}

std::string ExpandObjectFileName(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  if (t_haveProject && !TrimWhite(fileName).empty()) {
    const TStoredFile f = LocateStoredFile(TrimWhite(fileName), t_projectPath, CommonImagesDir());
    return f.Found.empty() ? fileName : f.Found;
  }
  // Trimmed as the description reader trims a value, so that the name written back reads
  // back the same.
  return CommonImagesDir() + TrimWhite(ExtractFileName(fileName));
}

}  // namespace lumi
