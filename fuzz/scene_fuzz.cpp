// libFuzzer harness: arbitrary bytes as the scene file of "lumivale-studio new", run
// through the command itself (tools/commands/cmd_new.cpp) beside a small picture and mask it may
// name. A refused scene is a usage or refusal exit, never a crash; a project written from
// a scene must load. Build with -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uErrors.h"
#include "core/uPngWrite.h"
#include "fuzz/uFuzzSupport.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"

using namespace lumi;

namespace {
const lumi::tool::TCommand* NewCommand() {
  for (const auto& c : lumi::tool::Commands())
    if (c.Name == "new") return &c;
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& dir = fuzz::ScratchDir();
  TBitmap32 pic(16, 12), mask(16, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      pic.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 20));
      mask.SetPixel(x, y, x < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);
    }
  SavePngRGB(pic, dir + "pic.png");
  SavePngRGB(mask, dir + "mask.png");
  fuzz::WriteBytes(dir + "bird.wav", reinterpret_cast<const uint8_t*>("RIFF"), 4);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  const std::string scene = dir + "scene.ini", out = dir + "out.zqp";
  if (!fuzz::WriteBytes(scene, data, size)) return 0;
  ::remove(out.c_str());
  int rc = 1;
  try {
    rc = NewCommand()->Run(*NewCommand(), {scene, "--out", out});
  } catch (const ELumiError&) {
    return 0;  // a refused scene: the tool prints the reason
  }
  if (rc == 0) {
    TProject p;
    if (!p.LoadFromFile(out)) {
      std::fprintf(stderr, "the project made from the scene does not load: %s\n", p.LastError().c_str());
      std::abort();
    }
  }
  return 0;
}
