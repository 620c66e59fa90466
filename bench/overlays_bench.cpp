// Rain, snow and the clock over a 1920 x 1080 frame, and a whole frame of a lake scene
// with rain and clock, each against a plain copy of one frame of the same size.
// Targets: rain (1000 drops) and snow (1000 flakes of size 8) 2 x the copy, the clock
// 0.3 x, the whole frame 3 x. Also measured: the rain streaks drawn through cairo, one
// stroke per streak part, the way a general drawing library would draw them; and a whole
// frame of the full scene the player's benchmark plays (the lake with ten moving clouds
// that have their own alpha, two captions, 500 flakes of snow and the clock), its objects
// stepped on the frame's clock, with the clouds reported and drawn as whole rectangles
// (spans:0) and only where their rows have ink (spans:1).
#include <benchmark/benchmark.h>

#include "bench/uBestTimes.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/uLocalTime.h"
#include "core/uMath.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "engine/uClock.h"
#include "engine/uRain.h"
#include "engine/uSnow.h"
#include "objects/uAnimObjects.h"
#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"

using namespace lumi;

namespace {

constexpr int kW = 1920, kH = 1080;

void FillPicture(TBitmap32& b) {
  uint32_t s = 12345;
  for (int y = 0; y < b.Height(); ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      s = s * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (s >> 8);
    }
  }
}

void BM_Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(kW) * kH;
  std::vector<TColor32> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * sizeof(TColor32));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// The engine's values for a project with rain: Param2 10, Param3 80, Param4 10, Param5 6.
void SetRain(TRain& r, TBitmap32& frame) {
  r.SetBitmap(&frame);
  r.MasterLength = 10;
  r.SetRainCount(1000);
  r.Init();
  r.UseTimer = true;
  r.RenderTime = 32;
  r.Speed = 10;
  r.MasterSpeed = 100;
  r.Opacity = 6;
  r.Direction = 100;
}

void BM_Rain(benchmark::State& state) {
  TBitmap32 frame(kW, kH);
  FillPicture(frame);
  RandSeed(1);
  TRain r;
  SetRain(r, frame);
  for (auto _ : state) {
    r.RenderRain();
    benchmark::ClobberMemory();
  }
}

// The same streaks through cairo: a context over the frame per frame, one stroke per part.
void DrawRainCairo(TRain& r, TBitmap32& frame) {
  cairo_surface_t* s = CreateCairoSurface(frame, false);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_width(cr, 1.0);
  const double drift = CosDeg(r.Direction);
  for (const TRainRec& d : r.Drops()) {
    const int X1 = Round(d.X), Y1 = Round(d.Y);
    const double g = (55 / (5 - d.Distance) + 200) / 255.0;
    const int Y2 = Round(d.Distance * d.Length * (r.MasterLength / 10.0) + Y1);
    const int X2 = Round(drift * (Y2 - Y1) + X1);
    const int Xm = Round(X1 + ((X2 - X1) * 6) / 8.0), Ym = Round(Y1 + ((Y2 - Y1) * 6) / 8.0);
    cairo_set_source_rgba(cr, g, g, g, RainTailAlpha(d.Distance, r.Opacity) / 255.0);
    cairo_move_to(cr, X1 + 0.5, Y1 + 0.5);
    cairo_line_to(cr, Xm + 0.5, Ym + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, g, g, g, RainHeadAlpha(d.Distance, r.Opacity) / 255.0);
    cairo_move_to(cr, Xm + 0.5, Ym + 0.5);
    cairo_line_to(cr, X2 + 0.5, Y2 + 0.5);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
}

void BM_RainCairo(benchmark::State& state) {
  TBitmap32 frame(kW, kH);
  FillPicture(frame);
  RandSeed(1);
  TRain r;
  SetRain(r, frame);
  TBitmap32 none(0, 0);
  for (auto _ : state) {
    // The drops move as in RenderRain; only the drawing differs.
    r.SetBitmap(&none);
    r.RenderRain();
    r.SetBitmap(&frame);
    DrawRainCairo(r, frame);
    benchmark::ClobberMemory();
  }
}

void BM_Snow8(benchmark::State& state) {
  TBitmap32 frame(kW, kH);
  FillPicture(frame);
  RandSeed(1);
  TSnow s;
  s.SetBitmap(&frame);
  s.SetSnowCount(1000);
  s.Init();
  s.UseTimer = true;
  s.RenderTime = 32;
  s.Speed = 10;
  s.MasterSpeed = 100;
  s.Opacity = 9;
  s.SnowSize = 8;
  for (auto _ : state) {
    for (TSnowRec& f : s.Flakes()) f.Distance = 8;  // every flake at the largest size
    s.RenderSnow();
    benchmark::ClobberMemory();
  }
}

// The clock of a 1920-pixel frame (240 x 240). every_second: the time the player sees,
// which changes the hands once a second; every_frame: a new time in every frame.
void BM_Clock(benchmark::State& state, bool newTimeEachFrame) {
  TBitmap32 frame(kW, kH);
  FillPicture(frame);
  TClock c;
  c.SetColor(0xFFFFFF);
  c.SetTransparency(180);
  c.Init(Round(kW / 8.0), Round(kW / 8.0));
  c.SetPosition(cpBottomRight);
  int sec = 0;
  SetFixedLocalTime(TTimeOfDay{10, 10, 0});
  for (auto _ : state) {
    if (newTimeEachFrame) SetFixedLocalTime(TTimeOfDay{10, 10, sec = (sec + 1) % 60});
    c.DrawOnto(frame);
    benchmark::ClobberMemory();
  }
  SetFixedLocalTime(std::nullopt);
}

// The lower 40 % of p is water: a lake with a wavy shore reflecting the land above it
// (area 1, mirrored) and a river on the right (area 2, sideways too).
void MakeLake(TProject& p) {
  p.Image().SetSize(kW, kH);
  FillPicture(p.Image());
  p.Mask().SetSize(kW, kH);
  for (int i = 0; i < kWaveSetCount; ++i) p.WaveParam(i).SetReaderPresets();
  for (int x = 0; x < kW; ++x) {
    const int shore = static_cast<int>(kH * 0.6 + 6 * std::sin(x / 40.0));
    for (int y = std::max(0, shore); y < kH; ++y) p.Mask().SetPixel(x, y, x < kW * 2 / 3 ? 0x0000FFu : 0xFF00FFu);
  }
  p.WaveParam(0).SetMirror(true);
  p.WaveParam(1).SetHorizontal(true);
  p.OrgWidth = kW;
  p.OrgHeight = kH;
}

// The project's weather: its type (1 snow, 2 rain) and Param1..Param5.
void SetWeather(TProject& p, int type, int p1, int p2, int p3, int p4, int p5) {
  TWeatherParam& w = p.Weather();
  w.SetWeatherType(type);
  w.SetParam1(p1);
  w.SetParam2(p2);
  w.SetParam3(p3);
  w.SetParam4(p4);
  w.SetParam5(p5);
}

// The lake (MakeLake) with 1000 drops of rain and the clock over it. One RenderNext.
void BM_SceneFrame(benchmark::State& state) {
  SetRandomizeOverride(1);
  SetFakeTick(0);
  TProject p;
  MakeLake(p);
  SetWeather(p, 2, 1000, 10, 80, 10, 6);
  TAnimEngine e;
  e.ShowClock = true;
  e.Clock().SetPosition(cpBottomRight);
  e.SetProject(&p);
  e.InitRender();
  e.SetWeatherActive(true);
  for (auto _ : state) {
    AdvanceFakeTick(32);
    e.RenderNext();
    benchmark::DoNotOptimize(e.GetRenderResult().Bits());
    benchmark::ClobberMemory();
  }
  UseRealClock();
  SetRandomizeOverride(std::nullopt);
}

// A soft cloud 336 x 168 with its own alpha: four round puffs, transparent around them.
class TBenchCloud : public TImgObject {
public:
  // spans false: the pictures are reported and drawn as whole rectangles.
  TBenchCloud(int32_t size, bool spans) {
    SetData("");
    constexpr int w = 336, h = 168;
    FBmp.SetSize(w, h);
    FFlipBmp.SetSize(w, h);
    const double puffs[4][3] = {{96, 86, 53}, {168, 62, 67}, {240, 86, 53}, {168, 101, 48}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double a = 0;
        for (const auto& p : puffs) {
          const double d = std::hypot(x - p[0], (y - p[1]) * 1.2);
          if (d < p[2] + 14) a = std::max(a, std::min(1.0, (p[2] - d) / 14 + 1));
        }
        const auto alpha = static_cast<uint32_t>(255 * a * 0.9);
        FBmp.SetPixel(x, y, (alpha << 24) | 0x00F0F0FFu);
        FPngAlpha.push_back(static_cast<uint8_t>(alpha));
      }
    FFlipAlpha.resize(FPngAlpha.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        FFlipAlpha[static_cast<size_t>(y * w + x)] = FPngAlpha[static_cast<size_t>(y * w + w - 1 - x)];
    if (spans) FindAlphaSpans();
    FObjWidth = w;
    FObjHeight = h;
    FTransparentType = ttGif;
    FPngImg = FPngHasAlpha = true;
    FWidthSize = FHeightSize = size;
    FMotion = mAimless;
  }
  void Init() override { TAnimObject::Init(); }
};

void BM_FullSceneFrame(benchmark::State& state) {
  SetRandomizeOverride(1);
  SetFakeTick(0);
  TProject p;
  MakeLake(p);
  for (int i = 0; i < 10; ++i) {
    auto o = std::make_unique<TBenchCloud>(i % 2 ? 150 : 100, state.range(0) != 0);
    o->SetPosLeft(190 + 170 * i);
    o->SetPosTop(190 + 80 * i);
    p.Objects().Add(std::move(o));
  }
  for (int i = 0; i < 2; ++i) {
    auto t = std::make_unique<TTextObject>();
    t->SetData("");
    t->SetText({i == 0 ? "A caption over the lake" : "Evening on the lake"});
    t->SetPosition(i == 0 ? 0 : 8);
    t->SetFontSize(24);
    t->SetColor(0x00F0F0F0);
    p.Objects().Add(std::move(t));
  }
  p.Objects().SetThreaded(false);
  SetWeather(p, 1, 500, 10, 4, 0, 8);
  TAnimEngine e;
  e.ShowClock = true;
  e.Clock().SetPosition(cpBottomRight);
  e.SetProject(&p);
  e.InitRender();
  e.SetWeatherActive(true);
  for (auto _ : state) {
    AdvanceFakeTick(32);
    for (int k = 0; k < 6; ++k) p.Objects().Step();  // the steps of 32 ms
    e.RenderNext();
    benchmark::DoNotOptimize(e.GetRenderResult().Bits());
    benchmark::ClobberMemory();
  }
  e.RenderStop();
  UseRealClock();
  SetRandomizeOverride(std::nullopt);
}

void Setup(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.2); }

BENCHMARK(BM_Memcpy)->Apply(Setup);
BENCHMARK(BM_Rain)->Apply(Setup);
BENCHMARK(BM_RainCairo)->Apply(Setup);
BENCHMARK(BM_Snow8)->Apply(Setup);
BENCHMARK_CAPTURE(BM_Clock, every_second, false)->Apply(Setup);
BENCHMARK_CAPTURE(BM_Clock, every_frame, true)->Apply(Setup);
BENCHMARK(BM_SceneFrame)->Apply(Setup);
BENCHMARK(BM_FullSceneFrame)->Apply(Setup)->ArgName("spans")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, double> times = lumi::bench::RunForBestTimes(argc, argv);
  // Names carry "/min_time:..." after the benchmark's own name.
  auto shortName = [](const std::string& n) { return n.substr(0, n.find("/min_time")); };
  double copy = 0;
  for (const auto& [name, t] : times)
    if (shortName(name) == "BM_Memcpy") copy = t;
  if (copy > 0) {
    std::printf("\n1920 x 1080, CPU time / memcpy of one frame (targets: rain 2, snow 2, clock 0.3, scene 3):\n");
    for (const auto& [name, t] : times)
      if (shortName(name) != "BM_Memcpy") std::printf("  %-24s %6.3f x\n", shortName(name).c_str(), t / copy);
  }
  benchmark::Shutdown();
  return 0;
}
