// The object overlay over a 1920 x 1080 frame: ten pictures of 200 x 150 (five PNGs with
// their own alpha at their own size, five keyed pictures scaled to 150 %) and two
// two-line captions, against a plain copy of one frame (BM_CopyFrame) in the same run;
// the ratio is printed at the end (target: 1). BM_DrawCaptions and BM_DrawPictures split
// the cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/uBestTimes.h"

#include "core/uRandom.h"
#include "engine/uAnimEngine.h"
#include "engine/uObjectOverlay.h"
#include "objects/uAnimImgObject.h"
#include "objects/uAnimObject.h"
#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"

namespace {

using namespace lumi;

constexpr int kW = 1920, kH = 1080;

// Fills the inherited picture fields by hand, so the scene needs no image file; pngAlpha picks
// between per-pixel alpha and a keyed background, and widthSize is the scale in percent for both
// sides.
class TBenchPicture : public TImgObject {
public:
  TBenchPicture(bool pngAlpha, int32_t widthSize) {
    SetData("");
    SetThreaded(false);
    FBmp.SetSize(200, 150);
    // Alpha follows x + y and wraps at 256: 0 at the top left, 255 where x + y is 255, then from 0
    // again up to 92 at the far corner (199 + 149 = 348).
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) FBmp.SetPixel(x, y, (static_cast<uint32_t>((x + y) & 0xFF) << 24) | 0x00336699u | static_cast<uint32_t>(x));
    FFlipBmp.SetSize(200, 150);
    FObjWidth = 200;
    FObjHeight = 150;
    // The bottom left pixel gives the background colour, so it must be read after the fill above.
    FBackgroundColor = FBmp.Pixel(0, 149);
    FTransparentType = pngAlpha ? ttGif : ttAuto;
    FPngImg = FPngHasAlpha = pngAlpha;
    // The alpha bytes go in row by row, 30000 in all, so the entry for (x, y) is at y * 200 + x.
    if (pngAlpha) {
      for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) FPngAlpha.push_back(static_cast<uint8_t>(FBmp.Pixel(x, y) >> 24));
      FFlipAlpha = FPngAlpha;
    }
    FWidthSize = FHeightSize = widthSize;
  }
  // Calls TAnimObject::Init directly, past TImgObject's own, so the pixels set in the constructor
  // stay in use.
  void Init() override {
    SetMasterAlpha(230);
    TAnimObject::Init();
  }
};

struct TBenchScene {
  TProject project;
  std::unique_ptr<TObjectOverlay> overlay;
  TBitmap32 frame{kW, kH};
  explicit TBenchScene(bool pictures = true, bool captions = true) {
    project.Image().SetSize(kW, kH);
    for (int i = 0; i < (pictures ? 10 : 0); ++i) {
      // Even pictures have their own alpha at 100 %, odd ones are keyed at 150 %. The 170 by 80
      // step is smaller than a picture, so neighbours overlap and some pixels are blended more
      // than once.
      auto o = std::make_unique<TBenchPicture>(i % 2 == 0, i % 2 == 0 ? 100 : 150);
      o->SetPosLeft(150 + 170 * i);
      o->SetPosTop(150 + 80 * i);
      project.Objects().Add(std::move(o));
    }
    for (int i = 0; i < (captions ? 2 : 0); ++i) {
      auto t = std::make_unique<TTextObject>();
      t->SetData("");
      t->SetThreaded(false);
      t->SetText({"A caption over the lake", "and its second line"});
      t->SetPosition(i == 0 ? 0 : 8);
      t->SetFontSize(24);
      t->SetColor(0x00F0F0F0);
      project.Objects().Add(std::move(t));
    }
    // Each object gets its frame rectangle and size before its Init.
    for (int i = 0; i < project.Objects().Count(); ++i) {
      TAnimObject* o = project.Objects().Objects(i);
      o->SetDisplayRect({0, 0, kW, kH});
      o->SetImgWidth(kW);
      o->SetImgHeight(kH);
      o->Init();
    }
    overlay = std::make_unique<TObjectOverlay>();
    overlay->Init(TOverlayInputs{}, kW, kH);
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

void Draw(benchmark::State& state, TBenchScene& s) {
  for (auto _ : state) {
    // The frame is not refilled between passes, so each pass blends over the last one's result and
    // the time holds drawing alone.
    s.overlay->DrawObjects(s.frame, s.project.Objects());
    benchmark::DoNotOptimize(s.frame.Bits());
    benchmark::ClobberMemory();
  }
}

void BM_DrawObjects(benchmark::State& state) {
  TBenchScene s;
  Draw(state, s);
}

void BM_DrawPictures(benchmark::State& state) {
  TBenchScene s(true, false);
  Draw(state, s);
}

void BM_DrawCaptions(benchmark::State& state) {
  TBenchScene s(false, true);
  Draw(state, s);
}

}  // namespace

BENCHMARK(BM_CopyFrame);
BENCHMARK(BM_DrawObjects);
BENCHMARK(BM_DrawPictures);
BENCHMARK(BM_DrawCaptions);

int main(int argc, char** argv) {
  const std::map<std::string, double> times = lumi::bench::RunForBestTimes(argc, argv);
  // A name without the suffix stays whole, since find then gives npos.
  auto shortName = [](const std::string& n) { return n.substr(0, n.find("/min_time")); };
  // Stays 0 when a filter leaves out BM_CopyFrame; the table is then skipped instead of dividing
  // by zero.
  double copy = 0;
  for (const auto& [name, t] : times)
    if (shortName(name) == "BM_CopyFrame") copy = t;
  if (copy > 0) {
    std::printf("\n1920 x 1080, CPU time / memcpy of one frame (target: DrawObjects 1):\n");
    for (const auto& [name, t] : times)
      if (shortName(name) != "BM_CopyFrame") std::printf("  %-24s %6.3f x\n", shortName(name).c_str(), t / copy);
  }
  benchmark::Shutdown();
  return 0;
}
