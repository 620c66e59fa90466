#include "player/uBundleFiles.h"

#include <cstdio>
#include <exception>

#include "core/uErrors.h"
#include "core/uMessages.h"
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
  for (const auto& w : files.Warnings) Warn(w);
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
    Warn(files.TempPath, "cannot remove the temporary folder: it holds files this run did not write");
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
    Warn(source, project.LastError());
  } catch (const std::exception& e) {
    Warn(e.what());
  }
  return false;
}

}  // namespace lumi
