// lumivale-studio thumbnail: the picture of a project or a built screensaver as a small PNG,
// for file managers (data/lumivale.thumbnailer names this command).
#include <cstdio>

#include "core/uPngWrite.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

struct TThumbnailArgs {
  std::string Input, Out;
  int32_t Size = 256;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("INPUT", Input)
        .Positional("OUT.png", Out)
        .Number("--size", "N", Size, 16, 2048)
        .Help("the longer side in pixels, 16..2048 (default 256)");
    return options;
  }
};

const std::string kUsage = TThumbnailArgs().Options().Usage(
    "thumbnail",
    "Writes the picture of INPUT (a project file, or a screensaver or program carrying\n"
    "one, built here or on Windows) to OUT.png as an RGB PNG whose longer side is N pixels\n"
    "(16..2048, default 256), the proportions kept. A picture smaller than that is not\n"
    "enlarged. File managers run it through the freedesktop thumbnailer entry\n"
    "lumivale.thumbnailer.\n",
    "Exit codes: 0 written, 1 refused (INPUT holds no project, OUT cannot be written), 2 usage.\n");

int Run(const TCommand& self, const TArgs& args) {
  TThumbnailArgs a;
  const std::string &input = a.Input, &out = a.Out;
  const int32_t& size = a.Size;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  TProject project;
  // Only the project is read from a bundle: its picture is all a thumbnail shows.
  LoadProjectInput(input, project, TInputFiles::ifAsStored);
  if (project.Image().Empty()) return Fail(input + ": the project has no picture");
  if (project.Image().Width() > size || project.Image().Height() > size) ResizeProject(true, project, size, size);
  SavePngRGB(project.Image(), out);
  return 0;
}

const TCommandRegistrar kRegistrar({"thumbnail", "write the picture of a project as a small PNG", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
