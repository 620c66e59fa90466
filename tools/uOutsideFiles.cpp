#include "core/uPaths.h"
#include "core/uStoredFiles.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uObjectFileBase.h"
#include "tools/uOutsideFiles.h"

#include <filesystem>

#include "config/uFolders.h"
#include "core/uAnsiText.h"
#include "core/uPaths.h"
#include "project/uBundleReader.h"
#include "project/uZQProject.h"

namespace lumi::tool {

namespace fs = std::filesystem;

namespace {

// The path with every link resolved as far as it exists; empty when it cannot be made.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  if (ec) return {};
  const fs::path real = fs::weakly_canonical(abs, ec);
  return ec ? std::string() : real.lexically_normal().string();
}

}  // namespace

bool LiesWithin(const std::string& file, const std::vector<std::string>& folders) {
  const std::string real = Resolved(file);
  if (real.empty()) return false;
  for (const std::string& folder : folders) {
    std::string dir = Resolved(folder.empty() ? "." : folder);
    if (dir.empty()) continue;
    if (dir.back() != '/') dir += '/';
    if (real.compare(0, dir.size(), dir) == 0 && real.size() > dir.size()) return true;
  }
  return false;
}

std::string OutsideAdvice() { return "give --allow-outside to take it in anyway"; }

std::vector<std::string> OutsideProjectFiles(TProject& project, const std::string& projectFile, bool sound) {
  const std::string dir = ExtractFilePath(projectFile).empty() ? "." : ExtractFilePath(projectFile);
  const std::vector<std::string> allowed = {dir, GetCommonDir()};
  std::vector<std::string> faults;
  // A stored path that no longer exists (the scene's folder moved) is checked where the
  // build will take the file from; one found nowhere is the builder's to refuse.
  auto check = [&](const std::string& where, std::string file, const std::string& fallback) {
    if (!FileExists(file)) {
      const TStoredFile found = LocateStoredFile(file, projectFile, fallback);
      if (found.Found.empty()) return;
      file = found.Found;
    }
    if (!LiesWithin(file, allowed))
      faults.push_back(where + ": file '" + EscapeControls(file) + "' lies outside the project's folder " +
                       Resolved(dir) + "; " + OutsideAdvice() +
                       " (a project that 'new' wrote outside its scene's folder needs it too, as 'new' warned;"
                       " or build the scene file itself)");
  };
  TAnimObjects& objects = project.Objects();
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& obj = *objects.Objects(i);
    if (ObjectHasFile(obj)) check("[Obj" + std::to_string(i) + "] Filename", ObjectFilename(obj), CommonImagesDir());
  }
  if (sound)
    for (int32_t j = 0; j < project.SoundEffectCount(); ++j)
      check("[Sound" + std::to_string(j) + "] SoundFile",
            TProject::GetSoundFile(project.SoundEffect[static_cast<size_t>(j)].SoundFile), GetCommonDir() + "Sounds/");
  return faults;
}

}  // namespace lumi::tool
