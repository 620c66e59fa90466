#pragma once
// How the tool's commands read their INPUT: a project file, a program file carrying a
// bundle (whose file 1 is the project), or a scene file, read in memory as `new` reads it
// (its checks, and its warnings on stderr). Throws ELumiError with a message that names
// the file and the reason; a file that is none of these says what was expected.
#include <string>

#include "project/uBundleReader.h"
#include "project/uZQProject.h"

namespace lumi::tool {

enum class TInputFiles {
  ifExtracted,  // a bundle's object and sound names point at extracted copies (render, build)
  ifAsStored,   // the project keeps the names stored in it (info, save): a saved copy must
                // not refer to this run's temporary files, which are gone when the tool ends
};

enum class TSceneFiles {
  sfAnywhere,     // a scene may name files anywhere: nothing is packed (render, info, thumbnail)
  sfInsideOnly,   // `new`'s rule: files outside the scene's folder are refused (build, save)
};

void LoadProjectInput(const std::string& path, TProject& project,
                      TInputFiles files = TInputFiles::ifExtracted,
                      TSceneFiles sceneFiles = TSceneFiles::sfAnywhere);

// True when `path` is a scene description rather than a project: an .ini file, or a text
// that is no project and holds a [Project] section.
bool IsSceneInput(const std::string& path);

// The same for a caller that loads again and again (preview): a bundle's extracted files
// go into `load`, and live as long as the caller keeps it, instead of until the tool ends.
void LoadProjectInput(const std::string& path, TProject& project, TBundleLoad& load);

// For the commands that pass a bundle on to the player (convert, register): the bundle
// of `path` must be one the player can play, a header that lists the project and a
// project that loads (read for its header fields only: no picture is decoded). Answers
// the project's title; throws ELumiError naming the file and the fault.
std::string CheckBundledProject(const std::string& path);

}  // namespace lumi::tool
