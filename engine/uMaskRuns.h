#pragma once
// TMaskRuns: the runs of equal wave set along every row of the water mask, so that the
// engine's row passes visit only the painted columns and can tell cheaply whether a
// stretch of a row belongs to one set. Built by TWaterTables::RefreshMask from its area
// table, read by the row passes and the column renderer; engine thread only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/uWavePhase.h"

namespace lumi {

// One run of equal wave set along a mask row, [X0, X1).
struct TMaskRun {
  int32_t X0, X1, K;
};

class TMaskRuns {
public:
  // From the area table: rows of w entries, the wave set of each pixel or -1 where dry.
  void Build(const int16_t* areas, int w, int h) {
    FRuns.clear();
    FRowStart.assign(Ix(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
      FRowStart[Ix(y)] = static_cast<int32_t>(FRuns.size());
      const int16_t* row = areas + RowStart(y, w);
      for (int x = 0; x < w; ++x) {
        if (row[x] < 0) continue;
        if (FRuns.size() > Ix(FRowStart[Ix(y)]) && FRuns.back().K == row[x] && FRuns.back().X1 == x)
          FRuns.back().X1 = x + 1;
        else
          FRuns.push_back({x, x + 1, row[x]});
      }
    }
    FRowStart[Ix(h)] = static_cast<int32_t>(FRuns.size());
  }

  // The same, pushed row by row by a caller that finds the runs itself: Begin, then for
  // each row y = 0 .. h - 1 in order StartRow(y) and its runs left to right, then End(h).
  void Begin(int h) {
    FRuns.clear();
    FRowStart.assign(Ix(h) + 1, 0);
  }
  void StartRow(int y) { FRowStart[Ix(y)] = static_cast<int32_t>(FRuns.size()); }
  void Push(int x0, int x1, int k) { FRuns.push_back({x0, x1, k}); }
  void End(int h) { FRowStart[Ix(h)] = static_cast<int32_t>(FRuns.size()); }

  // All runs, row after row: a run's place in it numbers it.
  size_t Count() const { return FRuns.size(); }
  size_t Index(const TMaskRun& run) const { return static_cast<size_t>(&run - FRuns.data()); }

  std::span<const TMaskRun> Row(int y) const {
    return {FRuns.data() + FRowStart[Ix(y)], FRuns.data() + FRowStart[Ix(y) + 1]};
  }

  // True when columns [a, b) of row y all belong to wave set k (one run covers them).
  bool Covered(int y, int k, int a, int b) const {
    for (const TMaskRun& run : Row(y)) {
      if (run.X1 <= a) continue;
      return run.X0 <= a && run.X1 >= b && run.K == k;
    }
    return false;
  }

  // Narrows [a, b) to the part that the run of set k in row y holding column m covers
  // (empty, a >= b, when no such run holds m).
  void Narrow(int y, int k, int m, int& a, int& b) const {
    for (const TMaskRun& run : Row(y)) {
      if (run.X1 <= m) continue;
      if (run.X0 > m || run.K != k) break;
      a = a > run.X0 ? a : run.X0;
      b = b < run.X1 ? b : run.X1;
      return;
    }
    b = a;
  }

private:
  std::vector<TMaskRun> FRuns;
  std::vector<int32_t> FRowStart;  // row y's runs are FRuns[FRowStart[y] .. FRowStart[y + 1])
};

}  // namespace lumi
