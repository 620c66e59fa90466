// lumivale-studio save: loads a project as `info` does and writes it as a project file.
#include <string>

#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

// Reads INPUT into a TProject and has that object write itself to OUTPUT, with no change made in
// between.
const char* const kUsage =
    "usage: lumivale-studio save INPUT OUTPUT\n\n"
    "Loads INPUT as 'info' does and writes it to OUTPUT as a project file. A file\n"
    "this program wrote comes back byte for byte.\n\n"
    "Exit status: 0 success, 1 INPUT refused or OUTPUT not written, 2 bad usage.\n";

int Run(const TCommand& self, const TArgs& args) {
  std::string input, output;
  TToolOptions options;
  options.Positional("INPUT", input).Positional("OUTPUT", output);
  if (std::string error = options.Read(args); !error.empty()) return UsageError(self, error);
  TProject project;
  // The load stands outside the try below, so only errors from writing get the output name put in
  // front. A load error passes on to the caller of Run.
  LoadProjectInput(input, project, TInputFiles::ifAsStored);
  try {
    project.SaveToFile(output);
  } catch (const std::exception& e) {
    return Fail(output + ": " + e.what());
  }
  return 0;
}

const TCommandRegistrar kRegistrar({"save", "load a project and write it as a project file", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
