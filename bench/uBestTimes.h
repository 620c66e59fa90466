#pragma once
// Runs the registered benchmarks and answers the best CPU time of each, so that a
// benchmark program can print its ratios to a plain frame copy at the end.
//
// By default each benchmark runs six times, the runs of all benchmarks shuffled together:
// a busy spell of a shared machine then slows some runs of every benchmark rather than
// all runs of one, and the best times (hence the ratios) hold steady. CPU time, not wall
// time: other processes sharing the cores disturb the wall clock far more (the best wall
// times are there too, for a program whose work spreads over threads). Flags given on
// the command line come later and win.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace lumi::bench {

class TBestTimeReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Times;
  std::map<std::string, double> RealTimes;  // the best wall-clock times, beside
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        const std::string name = r.run_name.str();
        Keep(Times, name, r.GetAdjustedCPUTime());
        Keep(RealTimes, name, r.GetAdjustedRealTime());
      }
    ConsoleReporter::ReportRuns(runs);
  }

private:
  static void Keep(std::map<std::string, double>& best, const std::string& name, double t) {
    auto it = best.find(name);
    if (it == best.end() || t < it->second) best[name] = t;
  }
};

// The best CPU times, and the best wall-clock times into *realTimes when given.
inline std::map<std::string, double> RunForBestTimes(int argc, char** argv,
                                                     std::map<std::string, double>* realTimes = nullptr) {
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=6", mix = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {reps.data(), mix.data()});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  TBestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (realTimes) *realTimes = reporter.RealTimes;
  return reporter.Times;
}

}  // namespace lumi::bench
