#include "tools/uToolInput.h"

#include <cstdio>
#include <vector>

#include "core/uErrors.h"
#include "core/uMessages.h"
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

namespace {

void LoadInput(const std::string& path, TProject& project, TInputFiles files, TBundleLoad* keep) {
  int64_t pos = 0;
  int32_t count = 0;
  bool bundle = false;
  try {
    bundle = LocateBundle(path, pos, count);
  } catch (const ELumiError& e) {
    // The reader's messages begin with the file already.
    std::string msg = e.what();
    throw ELumiError(msg.rfind(path + ": ", 0) == 0 ? msg : path + ": " + msg);
  }
  if (!bundle) {
    if (!project.LoadFromFile(path))
      throw ELumiError(path + ": " + (project.LastError().empty() ? "cannot load" : project.LastError()));
    return;
  }
  // A program file: its file 1 is the project. Read as stored, it is read in place, so
  // that a bundle claiming gigabytes costs no copy on disk and a killed run leaves none.
  if (files == TInputFiles::ifAsStored) {
    bool loaded = false;
    std::string error;
    try {
      TBundleReader reader(path);
      const std::vector<TBundlePart> parts = reader.Locate() ? reader.Plan(2) : std::vector<TBundlePart>();
      if (parts.size() >= 2) {
        loaded = project.LoadFromPart(path, parts[1].Offset, parts[1].Size);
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
  for (const auto& w : load.Warnings) Warn(w);
  const bool loaded = load.ProjectLoaded;
  const std::string error = load.ProjectError;
  if (keep) *keep = std::move(load);
  else Extracted().Loads.push_back(std::move(load));
  if (!loaded)
    throw ELumiError(path + ": the bundled project cannot be loaded: " + (error.empty() ? "not a project file" : error));
}

}  // namespace

void LoadProjectInput(const std::string& path, TProject& project, TInputFiles files) {
  LoadInput(path, project, files, nullptr);
}

void LoadProjectInput(const std::string& path, TProject& project, TBundleLoad& load) {
  LoadInput(path, project, TInputFiles::ifExtracted, &load);
}

std::string CheckBundledProject(const std::string& path) {
  std::vector<TBundleEntry> entries;
  try {
    ReadBundleIndex(path, entries);
  } catch (const ELumiError& e) {
    std::string msg = e.what();
    throw ELumiError(msg.rfind(path + ": ", 0) == 0 ? msg : path + ": " + msg);
  }
  if (entries.size() < 2) throw ELumiError(path + ": the bundle lists no project file");
  TProject project;
  project.DeferPicture = true;
  project.DecodeMaskAndThumbnail = false;
  LoadProjectInput(path, project, TInputFiles::ifAsStored);
  return project.Title;
}

}  // namespace lumi::tool
