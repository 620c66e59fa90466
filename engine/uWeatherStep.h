#pragma once
// The motion rules rain and snow share: how far a frame moves them, how a drop or flake
// that leaves on one side comes back on the other or above, and the seamless mode's
// groups of three a third of the height apart. Each effect keeps its own numbers (the
// time per step, the side margins, the bottom) and its own sizes; the order in which the
// rules draw random numbers is theirs too, so a fixed seed gives the same weather.
// Called on the renderer's thread only.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/uMath.h"
#include "core/uRandom.h"
#include "project/uWaveParams.h"

namespace lumi {

// Pixels per unit of this frame's step: SpeedTable[speed] percent (an index outside the
// table reads as its nearest end) of MasterSpeed percent, per frame, or in timed mode per
// msPerUnit ms of renderTime. A stall (over a second) or a clock that ran backwards
// counts as an ordinary short frame of 10 ms.
inline double WeatherStepSize(int32_t renderTime, int32_t speed, int32_t masterSpeed, bool useTimer,
                              double msPerUnit) {
  const int32_t percent = SpeedTable[static_cast<size_t>(std::clamp<int32_t>(speed, 0, SpeedTable.size() - 1))];
  const double s = percent / 100.0 * masterSpeed / 100.0;
  if (!useTimer) return s;
  const int32_t ms = renderTime > 1000 || renderTime < 0 ? 10 : renderTime;
  return ms / msPerUnit * s;
}

// Two tests on the same value: x leaving past -margin re-enters at W + Random(spread);
// landing past W + margin (then, or already) sends it to -Random(spread).
inline void WrapSideways(double& x, int w, int margin, int spread) {
  if (x < -margin) x = w + Random(spread);
  if (x > w + margin) x = -Random(spread);
}

// y fallen past bottom starts again above the frame: at -Random(100), or at 0 in
// seamless mode, where the pattern must repeat.
inline void ReenterAbove(double& y, int bottom, bool seamless) {
  if (y > bottom) y = seamless ? 0 : -Random(100);
}

// Seamless mode: count is trimmed to a multiple of three and recs become count / 3
// groups of three, a = H div 3 apart, group j at x = Round(W j / n) from a random offset.
// group(j, step, rec) fills in the group's shared values (step: a / frameCount, the fall
// that repeats the pattern after frameCount frames), drawing any random numbers it needs
// after the offset.
template <class TRec, class TGroup>
void SeamlessGroups(std::vector<TRec>& recs, int32_t& count, int w, int h, int32_t frameCount, TGroup group) {
  const int a = h / 3, n = count / 3;
  const double step = static_cast<double>(a) / std::max(frameCount, 1);
  count = 3 * n;
  recs.assign(static_cast<size_t>(count), TRec{});
  for (int j = 0; j < n; ++j) {
    TRec r{};
    r.X = Round(static_cast<double>(w) * j / n);
    const int yoff = Random(a);
    r.DirX = 0;
    group(j, step, r);
    for (int m = 0; m < 3; ++m) {
      TRec& d = recs[static_cast<size_t>(3 * j + m)];
      d = r;
      d.Y = m * a + yoff;
    }
  }
}

}  // namespace lumi
