// Reading object descriptions: a project's full set of 101 objects, and crafted texts with
// very many sections or keys, which must load in time linear in their size. Each case is
// reported next to a plain copy of the same bytes (BM_CopyBytes with the same size).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/uTextCodec.h"
#include "objects/uAnimObjects.h"
#include "objects/uTextObject.h"

namespace {

// The loop includes kMaxObjectSection itself, so the list holds one object more than that number.
// Taking the text from SaveAsData means the load benchmark reads exactly what the writer produces.
std::string FullProject() {
  lumi::TAnimObjects list;
  for (int i = 0; i <= lumi::TAnimObjects::kMaxObjectSection; ++i) {
    auto t = std::make_unique<lumi::TTextObject>();
    t->SetText({"A caption of a few words", "and a second line"});
    t->SetScaled(true);
    list.Add(std::move(t));
  }
  return list.SaveAsData();
}

// Empty sections with distinct names: n = 2 gives "[s0]", "[s1]", each ended by CR LF.
std::string ManySections(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) {
    t += "[s";
    t += std::to_string(i);
    t += "]\r\n";
  }
  return t;
}

// All n keys go into the one section Obj0, after its ObjType line, so the cost of a long section
// shows apart from that of many sections.
std::string ManyKeys(int n) {
  std::string t = "[Obj0]\r\nObjType=TXT\r\n";
  for (int i = 0; i < n; ++i) {
    t += 'k';
    t += std::to_string(i);
    t += "=1\r\n";
  }
  return t;
}

// The text is built once by the caller, outside the timed loop. The list is new in each iteration,
// so its construction and destruction are timed too.
void Load(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    lumi::TAnimObjects list;
    list.CreateObjectsFromData(text);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_LoadFullProject(benchmark::State& state) { Load(state, FullProject()); }
// Loading happens once before the loop, so only SaveAsData is timed; size keeps the length of the
// last text for the byte rate.
void BM_SaveFullProject(benchmark::State& state) {
  lumi::TAnimObjects list;
  list.CreateObjectsFromData(FullProject());
  size_t size = 0;
  for (auto _ : state) {
    std::string s = list.SaveAsData();
    size = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
void BM_LoadManySections(benchmark::State& state) { Load(state, ManySections(static_cast<int>(state.range(0)))); }
void BM_LoadManyKeys(benchmark::State& state) { Load(state, ManyKeys(static_cast<int>(state.range(0)))); }

void BM_CopyBytes(benchmark::State& state) {
  std::vector<char> src(static_cast<size_t>(state.range(0)), 'x'), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_LoadFullProject);
BENCHMARK(BM_SaveFullProject);
// Each step has four times the entries of the one before. Linear loading takes about four times as
// long per step, while quadratic loading would take about sixteen times.
BENCHMARK(BM_LoadManySections)->Arg(10000)->Arg(40000)->Arg(160000);
BENCHMARK(BM_LoadManyKeys)->Arg(10000)->Arg(40000)->Arg(160000);
BENCHMARK(BM_CopyBytes)->Arg(100000);

BENCHMARK_MAIN();
