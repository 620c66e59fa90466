// Locating and extracting a 50 MB bundle behind a 30 MB program, against a plain copy of
// the same 80 MB file (read + write in 1 MB blocks, as cp does). The ratio of the two is
// what matters; run both in the same process so that the disk and cache states match.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/uByteIO.h"
#include "core/uTempDir.h"
#include "project/uBundleReader.h"

namespace {

struct TFixture {
  std::string Dir, Program;
  std::vector<std::string> Names;
  TFixture() {
    Dir = lumi::UniqueTempDir("lumi-bundle-bench", "/tmp");
    Program = Dir + "prog.scr";
    std::mt19937 rng(7);
    std::vector<uint8_t> buf(1 << 20);
    int fd = ::open(Program.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 30 MB of player bytes: uniformly random, so the marker's first character comes once in
    // 256 bytes (real program files hold it about once in 300 to 800).
    for (int mb = 0; mb < 30; ++mb) {
      for (auto& b : buf) b = static_cast<uint8_t>(rng());
      if (::write(fd, buf.data(), buf.size()) < 0) std::abort();
    }
    // The bundle: a header, a project and five 10 MB files less the header's share.
    std::vector<std::vector<uint8_t>> files;
    std::string header = "[Header]\r\nResCount=7\r\n";
    for (int i = 0; i < 7; ++i) header += "Res" + std::to_string(i) + "=f" + std::to_string(i) + "\r\n";
    files.emplace_back(header.begin(), header.end());
    files.emplace_back(1 << 20, 1);
    for (int i = 0; i < 5; ++i) files.emplace_back((49 << 20) / 5, static_cast<uint8_t>(i));
    const auto& m = lumi::BundleMarker();
    if (::write(fd, m.data(), m.size()) < 0) std::abort();
    uint8_t n[4];
    lumi::PutLE32(n, static_cast<int32_t>(files.size()));
    if (::write(fd, n, 4) < 0) std::abort();
    for (const auto& f : files) {
      lumi::PutLE32(n, static_cast<int32_t>(f.size()));
      if (::write(fd, n, 4) < 0 || ::write(fd, f.data(), f.size()) < 0) std::abort();
    }
    ::close(fd);
    for (int i = 0; i < 7; ++i) Names.push_back(Dir + "f" + std::to_string(i));
  }
  ~TFixture() {
    for (const auto& n : Names) ::unlink(n.c_str());
    ::unlink((Dir + "copy").c_str());
    ::unlink(Program.c_str());
    ::rmdir(Dir.c_str());
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_PlainCopy(benchmark::State& state) {
  auto& fx = Fixture();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    int in = ::open(fx.Program.c_str(), O_RDONLY);
    int out = ::open((fx.Dir + "copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ssize_t r;
    while ((r = ::read(in, buf.data(), buf.size())) > 0)
      if (::write(out, buf.data(), static_cast<size_t>(r)) != r) std::abort();
    ::close(in);
    ::close(out);
  }
  state.SetBytesProcessed(state.iterations() * (80LL << 20));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocateAndExtract(benchmark::State& state) {
  auto& fx = Fixture();
  for (auto _ : state) {
    int written = lumi::ExtractBundleFiles(fx.Program, fx.Names);
    if (written != 7) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * (80LL << 20));
}
BENCHMARK(BM_LocateAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocateOnly(benchmark::State& state) {
  auto& fx = Fixture();
  for (auto _ : state) {
    int64_t p;
    int32_t n;
    if (!lumi::LocateBundle(fx.Program, p, n)) std::abort();
  }
}
BENCHMARK(BM_LocateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
