#include "tools/uToolInput.h"

#include <cstdio>
#include <vector>

#include "core/uErrors.h"
#include "core/uTempDir.h"
#include "project/uBundleReader.h"

namespace lumi::tool {

namespace {

// Bundles extracted for this run of the tool. Their files stay until the tool ends,
// because objects read their pictures only when they start playing (render); each load's
// folder then goes with exactly the files it wrote.
struct TExtracted {
  std::vector<TBundleLoad> Loads;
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
  if (files == TInputFiles::ifAsStored) {
    bool loaded = false;
    std::string error;
    try {
      TRunFolder dir("lumivale-studio");
      if (ExtractBundleFile(path, 1, dir, "project.zqp")) {
        loaded = project.LoadFromFile(dir.Path() + "project.zqp");
        error = project.LastError();
      } else {
        error = "the bundle holds no project file";
      }
    } catch (const ELumiError& e) {
      error = e.what();
    }
    if (!loaded)
      throw ELumiError(path + ": the bundled project cannot be loaded: " + (error.empty() ? "not a project file" : error));
    return;
  }
  TBundleLoad load;
  try {
    LoadBundle(path, project, load, TBundleLoadForm::blDialog);
  } catch (const ELumiError& e) {
    std::string msg = e.what();
    throw ELumiError(msg.find(path) != std::string::npos ? msg : path + ": " + msg);
  }
  for (const auto& w : load.Warnings) std::fprintf(stderr, "lumivale-studio: %s\n", w.c_str());
  const bool loaded = load.ProjectLoaded;
  const std::string error = load.ProjectError;
  Extracted().Loads.push_back(std::move(load));
  if (!loaded)
    throw ELumiError(path + ": the bundled project cannot be loaded: " + (error.empty() ? "not a project file" : error));
}

}  // namespace lumi::tool
