#pragma once
// The still preview: the bundle's picture, scaled to fill the X11 window whose decimal id
// the command line gives, drawn once; then the program ends. No water, sound or clock.
// The project is copied out as "~ZQTemp.ZQP" in a private folder of this run's own and
// removed again with the folder.
#include <string>

namespace lumi {

// Answers the exit code: 1 when handleArg is not a decimal number, else 0 (also when the
// window does not exist, never becomes visible within 5 s, or the bundle is unusable).
int RunStillPreview(const std::string& handleArg, const std::string& programPath);

}  // namespace lumi
