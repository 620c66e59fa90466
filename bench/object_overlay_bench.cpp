// The object overlay over a 1920 x 1080 frame: ten pictures of 200 x 150 (five PNGs with
// their own alpha at their own size, five keyed pictures scaled to 150 %) and two
// captions, against a plain copy of one frame (BM_CopyFrame) in the same run. And the cost
// of 100 playing objects' motion threads, as CPU time per wall time (BM_MotionThreads
// reports "core_share", the fraction of one core they take together).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "core/uRandom.h"
#include "engine/uAnimEngine.h"
#include "engine/uObjectOverlay.h"
#include "objects/uObject.h"
#include "project/uZQProject.h"

namespace {

using namespace lumi;

constexpr int kW = 1920, kH = 1080;

class TBenchPicture : public TImgObject {
public:
  TBenchPicture(bool pngAlpha, int32_t widthSize) {
    SetData("");
    SetThreaded(false);
    FBmp.SetSize(200, 150);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) FBmp.SetPixel(x, y, (static_cast<uint32_t>((x + y) & 0xFF) << 24) | 0x00336699u | static_cast<uint32_t>(x));
    FFlipBmp.SetSize(200, 150);
    FObjWidth = 200;
    FObjHeight = 150;
    FBackgroundColor = FBmp.Pixel(0, 149);
    FTransparentType = pngAlpha ? ttGif : ttAuto;
    FPngImg = FPngHasAlpha = pngAlpha;
    if (pngAlpha) {
      for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) FPngAlpha.push_back(static_cast<uint8_t>(FBmp.Pixel(x, y) >> 24));
      FFlipAlpha = FPngAlpha;
    }
    FWidthSize = FHeightSize = widthSize;
  }
  void Init() override {
    SetMasterAlpha(230);
    TAnimObject::Init();
  }
};

struct TBenchScene {
  TProject project;
  TAnimEngine engine;
  std::unique_ptr<TObjectOverlay> overlay;
  TBitmap32 frame{kW, kH};
  TBenchScene() {
    project.Image().SetSize(kW, kH);
    for (int i = 0; i < 10; ++i) {
      auto o = std::make_unique<TBenchPicture>(i % 2 == 0, i % 2 == 0 ? 100 : 150);
      o->SetPosLeft(150 + 170 * i);
      o->SetPosTop(150 + 80 * i);
      project.Objects().Add(std::move(o));
    }
    for (int i = 0; i < 2; ++i) {
      auto t = std::make_unique<TTextObject>();
      t->SetData("");
      t->SetThreaded(false);
      t->SetText({"A caption over the lake", "and its second line"});
      t->SetPosition(i == 0 ? 0 : 8);
      project.Objects().Add(std::move(t));
    }
    for (int i = 0; i < project.Objects().Count(); ++i) {
      TAnimObject* o = project.Objects().Objects(i);
      o->SetDisplayRect({0, 0, kW, kH});
      o->SetImgWidth(kW);
      o->SetImgHeight(kH);
      o->Init();
    }
    engine.SetProject(&project);
    overlay = std::make_unique<TObjectOverlay>(engine);
    overlay->Init(kW, kH);
    frame.Clear(0xFF204060);
  }
};

void BM_CopyFrame(benchmark::State& state) {
  TBitmap32 a(kW, kH), b(kW, kH);
  a.Clear(0xFF123456);
  for (auto _ : state) {
    std::memcpy(b.Bits(), a.Bits(), a.ByteSize());
    benchmark::DoNotOptimize(b.Bits());
    benchmark::ClobberMemory();
  }
}

void BM_DrawObjects(benchmark::State& state) {
  TBenchScene s;
  for (auto _ : state) {
    s.overlay->DrawObjects(s.frame);
    benchmark::DoNotOptimize(s.frame.Bits());
    benchmark::ClobberMemory();
  }
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_MotionThreads(benchmark::State& state) {
  TAnimObjects list;
  for (int i = 0; i < 100; ++i) {
    auto t = std::make_unique<TTextObject>();
    t->SetData("");
    t->SetMotion(mAimless);
    t->SetDisplayRect({0, 0, kW, kH});
    t->SetImgWidth(kW);
    t->SetImgHeight(kH);
    list.Add(std::move(t));
  }
  for (int i = 0; i < list.Count(); ++i) list.Objects(i)->Play();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cpu += CpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
  list.Clear();
  state.counters["core_share"] = wall > 0 ? cpu / wall : 0;
}

}  // namespace

BENCHMARK(BM_CopyFrame);
BENCHMARK(BM_DrawObjects);
BENCHMARK(BM_MotionThreads)->Iterations(4)->UseRealTime();
BENCHMARK_MAIN();
