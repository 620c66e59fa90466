// lumivale-studio save: loads a project as `info` does and writes it as a project file.
#include <string>

#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

extern const TCommand kSave;

int RunSave(const TArgs& args) {
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (!a.empty() && a[0] == '-') return UsageError(kSave, "unknown option '" + a + "'");
    files.push_back(a);
  }
  if (files.size() != 2) return UsageError(kSave, "needs INPUT and OUTPUT");
  TProject project;
  LoadProjectInput(files[0], project, TInputFiles::ifAsStored);
  try {
    project.SaveToFile(files[1]);
  } catch (const std::exception& e) {
    return Fail(files[1] + ": " + e.what());
  }
  return 0;
}

const TCommand kSave{"save", "load a project and write it as a project file",
                     "usage: lumivale-studio save INPUT OUTPUT\n\n"
                     "Loads INPUT as 'info' does and writes it to OUTPUT as a project file. A file\n"
                     "this program wrote comes back byte for byte.\n\n"
                     "Exit status: 0 success, 1 INPUT refused or OUTPUT not written, 2 bad usage.\n",
                     RunSave};

const TCommandRegistrar kRegisterSave(kSave);

}  // namespace
}  // namespace lumi::tool
