#include "tools/uToolInput.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/uErrors.h"
#include "core/uFileRead.h"
#include "core/uIniFiles.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "project/uBundleReader.h"
#include "project/uFileIO.h"
#include "tools/uSceneReader.h"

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

void ReadSceneInput(const std::string& path, TProject& project, TSceneFiles sceneFiles) {
  TSceneRead read;
  ReadScene(path, project, read, [&path](const std::string& text) {
    Warn("warning: " + path, text);
  }, sceneFiles == TSceneFiles::sfAnywhere);
}

}  // namespace

bool IsSceneInput(const std::string& path) {
  if (SameText(ExtractFileExt(path), ".ini")) return true;
  // A project begins with its magic; anything else may be a scene without the extension.
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  char head[sizeof kProjectMagic - 1] = {};
  ssize_t got = -1;
  try {
    CheckRegularFile(fd, path);
    got = ::read(fd, head, sizeof head);
  } catch (const ELumiError&) {
  }
  ::close(fd);
  if (got < 0 || std::string(head, static_cast<size_t>(got)) == kProjectMagic) return false;
  try {
    return TMemIniFile(path, 1u << 20).SectionExists("Project");
  } catch (const ELumiError&) {
    return false;
  }
}

namespace {

void LoadInput(const std::string& path, TProject& project, TInputFiles files, TSceneFiles sceneFiles,
               TBundleLoad* keep) {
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
    if (IsSceneInput(path)) return ReadSceneInput(path, project, sceneFiles);
    if (!project.LoadFromFile(path)) {
      std::string why = project.LastError().empty() ? "cannot load" : project.LastError();
      if (why == kIncorrectProjectFile)
        why += " Expected a project file (.zqp), a built screensaver or program, or a scene file (.ini);"
               " 'lumivale-studio new SCENE.ini --out PROJECT.zqp' makes a project from a scene";
      throw ELumiError(path + ": " + why);
    }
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

void LoadProjectInput(const std::string& path, TProject& project, TInputFiles files, TSceneFiles sceneFiles) {
  LoadInput(path, project, files, sceneFiles, nullptr);
}

void LoadProjectInput(const std::string& path, TProject& project, TBundleLoad& load) {
  LoadInput(path, project, TInputFiles::ifExtracted, TSceneFiles::sfAnywhere, &load);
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
