// RenderNext of the water engine against a plain copy of one frame of the same size.
// Prints, after the table, each scene's time as a multiple of the copy's time.
#include <benchmark/benchmark.h>

#include "bench/uBestTimes.h"
#include "bench/uEngineSpeed.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/uRandom.h"
#include "engine/uAnimEngine.h"
#include "project/uZQProject.h"

using namespace lumi;

namespace {

constexpr TColor32 kBlue = 0x000000FF, kMagenta = 0x00FF00FF;

enum TScene { scAllWater, scTypical, scDirection2, scDirection4 };

std::unique_ptr<TProject> MakeScene(TScene scene, int W, int H) {
  auto p = std::make_unique<TProject>();
  p->Image().SetSize(W, H);
  uint32_t s = 12345;
  for (int y = 0; y < H; ++y) {
    TColor32* row = p->Image().ScanLine(y);
    for (int x = 0; x < W; ++x) {
      s = s * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (s >> 8);
    }
  }
  p->Mask().SetSize(W, H);
  for (int i = 0; i < kWaveSetCount; ++i) p->WaveParam(i).SetReaderPresets();
  if (scene == scTypical) {
    // The lower 40 % is water: a lake with a wavy shore reflecting the land above it
    // (area 1, Mirror) and a river on the right (area 2, sideways too).
    for (int x = 0; x < W; ++x) {
      const int shore = static_cast<int>(H * 0.6 + 6 * std::sin(x / 40.0));
      for (int y = std::max(0, shore); y < H; ++y) p->Mask().SetPixel(x, y, x < W * 2 / 3 ? kBlue : kMagenta);
    }
    p->WaveParam(0).SetMirror(true);
    p->WaveParam(1).SetHorizontal(true);
  } else {
    p->Mask().Clear(kBlue);
    TWaveParam& w = p->WaveParam(0);
    w.SetVertical(true);
    w.SetHorizontal(true);
    w.SetPerspective(true);
    if (scene == scDirection2) w.SetDirection(2);
    if (scene == scDirection4) w.SetDirection(4);
  }
  return p;
}

void BM_Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1));
  std::vector<TColor32> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * sizeof(TColor32));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void BM_RenderNext(benchmark::State& state, TScene scene) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  SetRandomizeOverride(1);
  auto project = MakeScene(scene, W, H);
  TAnimEngine e;
  e.UseTimer = false;
  e.SetProject(project.get());
  e.InitRender();
  for (auto _ : state) {
    e.RenderNext();
    benchmark::DoNotOptimize(e.Result().Bits());
    benchmark::ClobberMemory();
  }
}

// The engine's own speed test (bench/uEngineSpeed.h): one frame over an all-water mask
// with fixed wave sets, the mask tables built again each time as the test does.
void BM_SpeedTest(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  SetRandomizeOverride(1);
  auto project = MakeScene(scTypical, W, H);
  TAnimEngine e;
  e.SetProject(project.get());
  e.InitRender();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lumi::bench::EngineSpeedTest(e));
    benchmark::ClobberMemory();
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(0.2);
}

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_RenderNext, all_water, scAllWater)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_RenderNext, typical, scTypical)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_RenderNext, direction2, scDirection2)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_RenderNext, direction4, scDirection4)->Apply(Sizes);
BENCHMARK(BM_SpeedTest)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, double> times = lumi::bench::RunForBestTimes(argc, argv);
  std::printf("\nRenderNext / memcpy of one frame (targets: typical 1.5, all_water 3, direction2/4 6):\n");
  for (const auto& [name, t] : times) {
    if (name.rfind("BM_RenderNext/", 0) != 0) continue;
    const std::string size = name.substr(name.find('/', 14));  // "/1920/1080..."
    auto it = times.find("BM_Memcpy" + size);
    if (it == times.end() || it->second <= 0) continue;
    std::printf("  %-44s %6.2f x\n", name.c_str(), t / it->second);
  }
  benchmark::Shutdown();
  return 0;
}
