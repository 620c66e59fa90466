// lumivale-studio thumbnail: the picture of a project or a built screensaver as a small PNG,
// for file managers (data/lumivale.thumbnailer names this command).
#include <cstdio>

#include "core/uPngWrite.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"
#include "tools/uToolSignals.h"

namespace lumi::tool {
namespace {

// Far above what a picture of the largest size allowed needs when decoded shrunk (a
// progressive one keeps all its coefficients, about 200 MB at 8192 x 8192).
constexpr int kCpuSeconds = 20;
constexpr size_t kMemoryHeadroom = size_t{512} << 20;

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
    "lumivale.thumbnailer. It reads the picture alone, and stops (exit code 1) after\n"
    "20 s of processor time or past 512 MB of memory.\n",
    "Exit codes: 0 written, 1 refused (INPUT holds no project, OUT cannot be written), 2 usage.\n");

int Run(const TCommand& self, const TArgs& args) {
  TThumbnailArgs a;
  const std::string &input = a.Input, &out = a.Out;
  const int32_t& size = a.Size;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  // File managers run this unattended on whatever file they meet.
  LimitWork("thumbnail", kCpuSeconds, kMemoryHeadroom);
  TProject project;
  // Only the picture is read: not the mask, not the stored thumbnail (too small for most
  // sizes asked), and the picture shrunk while decoding to about the size asked.
  project.DeferPicture = true;
  project.DecodeMaskAndThumbnail = false;
  LoadProjectInput(input, project, TInputFiles::ifAsStored);
  TBitmap32 picture;
  FittedPicture(project, size, picture);
  if (picture.Empty()) return Fail(input + ": the project has no picture");
  SavePngRGB(picture, out);
  return 0;
}

const TCommandRegistrar kRegistrar({"thumbnail", "write the picture of a project as a small PNG", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
