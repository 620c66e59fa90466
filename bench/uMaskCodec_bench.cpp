// The mask codec on a full-HD mask, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "codecs/uMaskCodec.h"

namespace {

lumi::TBitmap32 HdMask() {
  // Dry land above, two water areas below with ragged edges: a few runs per row.
  lumi::TBitmap32 m(1920, 1080);
  m.Clear(0);
  std::mt19937 rng(1);
  for (int y = 540; y < 1080; ++y) {
    const int edge = 900 + static_cast<int>(rng() % 100);
    for (int x = 0; x < 1920; ++x) m.SetPixel(x, y, x < edge ? 0x000000FFu : 0x00FF0000u);
  }
  return m;
}

void BM_Copy(benchmark::State& st) {
  const lumi::TBitmap32 m = HdMask();
  lumi::TBitmap32 d(1920, 1080);
  for (auto _ : st) {
    std::memcpy(d.Bits(), m.Bits(), m.ByteSize());
    benchmark::DoNotOptimize(d.Bits());
  }
}
BENCHMARK(BM_Copy);

void BM_EncodeMask(benchmark::State& st) {
  const lumi::TBitmap32 m = HdMask();
  lumi::TDynIntArray data;
  for (auto _ : st) {
    lumi::EncodeMask(m, data);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_EncodeMask);

void BM_DecodeMask(benchmark::State& st) {
  lumi::TDynIntArray data;
  lumi::EncodeMask(HdMask(), data);
  lumi::TBitmap32 d;
  for (auto _ : st) {
    lumi::DecodeMask(data, d);
    benchmark::DoNotOptimize(d.Bits());
  }
}
BENCHMARK(BM_DecodeMask);

}  // namespace

BENCHMARK_MAIN();
