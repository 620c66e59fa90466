#pragma once
// The full-screen target: a borderless window on every monitor, the primary's the one the
// project is fitted to, the others showing the same frame as a screen of their size would
// (stretched, fitted with its proportions kept, or centred); cursor hidden; any input ends
// the run, and the keyboard is held so that any key reaches us whoever takes the focus.
// Made only by MakePlayTarget (player/uPlayTarget.h); calls as for every target.
#include <cstdint>
#include <memory>

#include "player/uPlayTarget.h"

namespace lumi {

std::unique_ptr<TPlayTarget> MakeFullScreenTarget();

}  // namespace lumi
