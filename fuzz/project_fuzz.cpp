// libFuzzer harness: arbitrary bytes as a project file, through the full load (reader,
// mask decoding, JPEG decoding, objects, build options). A project that loads is saved
// and must load again, and three frames of it are rendered (small pictures only, so that
// runs stay fast), which takes the engine, the overlays and the objects through the
// fuzzed values. Build with -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "fuzz/uFuzzSupport.h"
#include "project/uZQProject.h"

using namespace lumi;

namespace {

constexpr int64_t kMaxRenderedPixels = 256 * 256;

void RenderThreeFrames(TProject& p) {
  if (p.Image().Empty() || static_cast<int64_t>(p.Image().Width()) * p.Image().Height() > kMaxRenderedPixels) return;
  // As the tool renders: no threads, a virtual clock, fixed randomness.
  p.Objects().SetThreaded(false);
  uint32_t tick = 0;
  SetFakeTick(tick);
  RandSeed(1);
  TAnimEngine engine;
  engine.UseTimer = true;
  engine.SetProject(&p);
  engine.InitRender();
  engine.SetWeatherActive(p.Weather().WeatherType() > 0);
  for (int k = 0; k < 3; ++k) {
    for (int s = 0; s < 8; ++s) {
      SetFakeTick(tick += 5);
      p.Objects().Step();
    }
    engine.RenderNext();
  }
  engine.RenderStop();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetRandomizeOverride(1);
  SetFakeTick(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzz::ScratchDir() + "in.zqp", out = fuzz::ScratchDir() + "out.zqp";
  if (!fuzz::WriteBytes(in, data, size)) return 0;
  TProject p;
  if (p.LoadFromFile(in)) {
    bool saved = true;
    try {
      p.SaveToFile(out);
    } catch (const std::exception&) {
      saved = false;  // e.g. a text longer than a file can count
    }
    if (saved) {
      TProject again;
      if (!again.LoadFromFile(out)) {
        std::fprintf(stderr, "a saved project does not load again: %s\n", again.LastError().c_str());
        std::abort();
      }
    }
    try {
      RenderThreeFrames(p);
    } catch (const std::exception&) {
      // The player drops a frame whose work raised; so does this harness.
    }
  }
  p.LoadHeaderFromFile(in);
  return 0;
}
