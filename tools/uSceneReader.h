#pragma once
// Reads a scene description (an INI text in UTF-8, see `lumivale-studio new --help`) into
// a project in memory: what `new` writes as a project file and what `preview` plays.
// Relative paths are taken from the scene file's folder and stored absolute.
//
// A mistake throws ELumiError "FILE: [Section] Key: reason" and leaves the project half
// filled (read into a fresh one). Warnings (the scene still plays) go to the warning
// callback as "[Section] Key: text" while reading. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "project/uZQProject.h"

namespace lumi::tool {

struct TSceneRead {
  // Every file the scene depends on, the scene file first: those it names (picture,
  // mask, sound and object files), whether they exist or not, so that a watcher also sees
  // a missing one appear.
  std::vector<std::string> Files;
};

using TSceneWarning = std::function<void(const std::string& text)>;

// allowOutside: files outside the scene file's folder tree may be named (else a mistake,
// so that a scene from elsewhere cannot pack private files into a project).
void ReadScene(const std::string& sceneFile, TProject& project, TSceneRead& read, const TSceneWarning& warn,
               bool allowOutside = false);

}  // namespace lumi::tool
