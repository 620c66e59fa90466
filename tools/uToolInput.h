#pragma once
// How the tool's commands read their INPUT: a project file, or (with the bundle work) a
// program file carrying a bundle, whose file 1 is the project. Throws ELumiError with a
// message that names the file and the reason.
#include <string>

#include "project/uZQProject.h"

namespace lumi::tool {

enum class TInputFiles {
  ifExtracted,  // a bundle's object and sound names point at extracted copies (render, build)
  ifAsStored,   // the project keeps the names stored in it (info, save): a saved copy must
                // not refer to this run's temporary files, which are gone when the tool ends
};

void LoadProjectInput(const std::string& path, TProject& project,
                      TInputFiles files = TInputFiles::ifExtracted);

}  // namespace lumi::tool
