#include "forms/uPlayerParts.h"

#include <cstdio>
#include <exception>

#include "core/uErrors.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "project/uBundleReader.h"
#include "project/uZQProject.h"

namespace lumi {

void LoadBundleInto(const std::string& source, TProject& project, TBundleLoad& files) {
  int64_t pos = 0;
  int32_t count = 0;
  if (!LocateBundle(source, pos, count)) {
    // A project file of its own plays too: its pictures and sounds are where it names them.
    if (project.LoadFromFile(source)) return;
    throw ELumiError("no bundle found in " + source +
                     (project.LastError().empty() ? std::string() : " (nor a project: " + project.LastError() + ")"));
  }
  LoadBundle(source, project, files, TBundleLoadForm::blWindow);
  // The show goes on without what could not be written; the user learns what is missing.
  for (const auto& w : files.Warnings) std::fprintf(stderr, "%s\n", w.c_str());
  // An empty project would only show a black screen: say why instead.
  if (!files.ProjectLoaded) {
    const std::string why = files.ProjectError;
    ClearBundleFiles(files);
    throw ELumiError(source + ": the project cannot be loaded" + (why.empty() ? std::string() : ": " + why));
  }
}

bool ClearBundleFiles(TBundleLoad& files) {
  bool ok = true;
  if (files.Folder && !files.Folder->Remove()) {
    std::fprintf(stderr, "cannot remove the temporary folder '%s': it holds files this run did not write\n",
                 files.TempPath.c_str());
    ok = false;
  }
  files.Folder.reset();
  files.Resfile.clear();
  files.TempPath.clear();
  return ok;
}

bool LoadBundleProject(const std::string& source, TProject& project) {
  try {
    TRunFolder folder("preview");
    if (!ExtractBundleFile(source, 1, folder, "~ZQTemp.ZQP")) return false;
    if (project.LoadFromFile(folder.Path() + "~ZQTemp.ZQP")) return true;
    std::fprintf(stderr, "%s: %s\n", source.c_str(), project.LastError().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return false;
}

}  // namespace lumi
