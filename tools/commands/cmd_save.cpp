// lumivale-studio save: loads a project as `info` does and writes it as a project file,
// entering it into the studio catalogue when asked.
#include <filesystem>
#include <string>

#include "config/uConfig.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

struct TSaveArgs {
  std::string Input, Output;
  bool Catalog = false, AllowOutside = false;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("INPUT", Input)
        .Positional("OUTPUT", Output)
        .Flag("--catalog", Catalog)
        .Help("also enter OUTPUT (as an absolute path) into the studio catalogue,\n"
              "Driftmere.ini in the common folder ($XDG_DATA_HOME/Quorvane/Common/)")
        .Flag("--allow-outside", AllowOutside)
        .Help("a scene INPUT may name files outside its folder (as with 'new')");
    return options;
  }
};

const std::string kUsage = TSaveArgs().Options().Usage(
    "save",
    "Loads INPUT as 'info' does and writes it to OUTPUT as a project file. A file\n"
    "this program wrote comes back byte for byte. A scene file is read as 'new' reads it.\n",
    "Exit status: 0 success, 1 INPUT refused or OUTPUT or the catalogue not written,\n"
    "2 bad usage.\n");

int Run(const TCommand& self, const TArgs& args) {
  TSaveArgs a;
  const std::string &input = a.Input, &output = a.Output;
  const bool& catalog = a.Catalog;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  // Refused before anything is written, so that a refused catalogue leaves no half-done save.
  if (catalog)
    if (std::string fault = TConfig::CatalogNameFault(output); !fault.empty()) return Fail("OUTPUT not catalogued: " + fault);
  TProject project;
  LoadProjectInput(input, project, TInputFiles::ifAsStored,
                   a.AllowOutside ? TSceneFiles::sfAnywhere : TSceneFiles::sfInsideOnly);
  // The catalogue is read from anywhere: it keeps the file by its absolute path.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(output, ec);
  project.FileName = ec ? output : absolute.lexically_normal().string();
  try {
    project.Save();
  } catch (const std::exception& e) {
    // The writer names the file already; an earlier OUTPUT is left as it was.
    const std::string why = e.what();
    return Fail(why.rfind(output, 0) == 0 ? why : output + ": " + why);
  }
  // Save would catalogue the file itself with AddedToCatalog; done apart, a failure names
  // the file that was not written.
  if (catalog) {
    try {
      project.AddToCatalog();
    } catch (const std::exception& e) {
      return Fail(TConfig::CatalogFileName() + ": " + e.what());
    }
  }
  return 0;
}

const TCommandRegistrar kRegistrar({"save", "load a project and write it as a project file", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
