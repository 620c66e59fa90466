#pragma once
// The monitors of the X display, as xscreensaver counts them: RandR 1.5's monitors or
// Xinerama's heads, whichever reports more (on a Xinerama setup SDL sees one display as
// wide as all heads). The primary monitor comes first. Without X (or with neither
// extension) SDL's displays answer. GUI thread; asked at show.
#include <vector>

namespace lumi {

struct TMonitor {
  int X = 0, Y = 0, W = 0, H = 0;
};

// Needs SDL's video started (for its fallback). Never empty: at least one 640 x 480.
std::vector<TMonitor> QueryMonitors();

}  // namespace lumi
