#include "tools/uToolInput.h"

#include "core/uErrors.h"

namespace lumi::tool {

// PLACEHOLDER: project files only; the bundle work adds program files.
void LoadProjectInput(const std::string& path, TProject& project) {
  if (!project.LoadFromFile(path))
    throw ELumiError(path + ": " + (project.LastError().empty() ? "cannot load" : project.LastError()));
}

}  // namespace lumi::tool
