#pragma once
// How the tool's commands read their INPUT: a project file, or (with the bundle work) a
// program file carrying a bundle, whose file 1 is the project. Throws ELumiError with a
// message that names the file and the reason.
#include <string>

#include "project/uZQProject.h"

namespace lumi::tool {

void LoadProjectInput(const std::string& path, TProject& project);

}  // namespace lumi::tool
