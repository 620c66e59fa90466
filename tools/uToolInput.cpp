#include "tools/uToolInput.h"

#include <unistd.h>

#include <vector>

#include "core/uErrors.h"
#include "core/uTempDir.h"
#include "project/uProjectExtractor.h"

namespace lumi::tool {

namespace {

// Bundles extracted for this run of the tool. Their files stay until the tool ends,
// because objects read their pictures only when they start playing (render).
struct TExtracted {
  std::vector<TBundleLoad> Loads;
  ~TExtracted() {
    for (const auto& l : Loads) {
      try {
        ClearTempFiles(l);
      } catch (const ELumiError&) {
        RemoveTempDir(l.TempPath);
      }
    }
  }
};

TExtracted& Extracted() {
  static TExtracted e;
  return e;
}

}  // namespace

void LoadProjectInput(const std::string& path, TProject& project, TInputFiles files) {
  int64_t pos = 0;
  int32_t count = 0;
  bool bundle = false;
  try {
    bundle = LocateBundle(path, pos, count);
  } catch (const ELumiError& e) {
    throw ELumiError(path + ": " + e.what());
  }
  if (!bundle) {
    if (!project.LoadFromFile(path))
      throw ELumiError(path + ": " + (project.LastError().empty() ? "cannot load" : project.LastError()));
    return;
  }
  // A program file: its file 1 is the project, extracted into a folder of this run's own.
  std::string dir = UniqueTempDir("lumivale-studio.input");
  if (files == TInputFiles::ifAsStored) {
    const std::string copy = dir + "/project.zqp";
    bool loaded = false;
    std::string error;
    try {
      if (ExtractBundleFile(path, 1, copy)) {
        loaded = project.LoadFromFile(copy);
        error = project.LastError();
      } else {
        error = "the bundle holds no project file";
      }
    } catch (const ELumiError& e) {
      error = e.what();
    }
    ::unlink(copy.c_str());
    RemoveTempDir(dir);
    if (!loaded)
      throw ELumiError(path + ": the bundled project cannot be loaded: " + (error.empty() ? "not a project file" : error));
    return;
  }
  TBundleLoad load;
  try {
    LoadBundle(path, project, load, TBundleLoadForm::blDialog, dir);
  } catch (const ELumiError& e) {
    RemoveTempDir(dir);
    std::string msg = e.what();
    throw ELumiError(msg.find(path) != std::string::npos ? msg : path + ": " + msg);
  }
  Extracted().Loads.push_back(load);
  if (!load.ProjectLoaded)
    throw ELumiError(path + ": the bundled project cannot be loaded: " +
                     (load.ProjectError.empty() ? "not a project file" : load.ProjectError));
}

}  // namespace lumi::tool
