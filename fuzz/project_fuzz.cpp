// libFuzzer harness: arbitrary bytes as a project file, through the full load (reader,
// mask decoding, JPEG decoding, objects, build options). A project that loads is saved
// and must load again, and three frames of it are rendered (small pictures only, so that
// runs stay fast), which takes the engine, the overlays and the objects through the
// fuzzed values. The same project is then rendered again with every integer parameter
// (wave sets, weather, every object key) at one of the ends of its range, chosen by the
// input's bytes, so that overflows in the effects and the motion show under UBSan. Build
// with -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "fuzz/uFuzzSupport.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uObjectKeys.h"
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

// The ends of the ranges and a few values near them and near 0.
constexpr int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -1000000, -1, 0, 1, 1000000, INT32_MAX};

void PushToExtremes(TProject& p, const uint8_t* data, size_t size) {
  size_t k = 0;
  const auto next = [&] {
    const uint8_t b = size > 0 ? data[size - 1 - (k % size)] : 0;
    ++k;
    return kExtremes[b % (sizeof kExtremes / sizeof kExtremes[0])];
  };
  for (int i = 0; i < kWaveSetCount; ++i) {
    TWaveParam& w = p.WaveParam(i);
    w.SetAmp(next());
    w.SetFreq(next());
    w.SetSpeed(next());
    w.SetDirection(next());
    w.SetRemainder(next());
    w.SetDistortion(next());
  }
  TWeatherParam& weather = p.Weather();
  weather.SetParam1(next());
  weather.SetParam2(next());
  weather.SetParam3(next());
  weather.SetParam4(next());
  weather.SetParam5(next());
  for (int32_t i = 0; i < p.Objects().Count(); ++i) {
    TAnimObject& o = *p.Objects().Objects(i);
    for (const TObjectKeys keys : {ObjectKindKeys(o.ObjType()), CommonObjectKeys()})
      for (const TObjectKey& key : keys)
        if (key.Field.SetInt && key.Field.Form == kfInteger) key.Field.SetInt(o, next());
  }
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
    try {
      PushToExtremes(p, data, size);
      RenderThreeFrames(p);
    } catch (const std::exception&) {
    }
  }
  p.LoadHeaderFromFile(in);
  return 0;
}
