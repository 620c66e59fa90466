#pragma once
// The program window target: a program build's normal resizable window, sized to the
// picture (or the largest of its aspect that fits the usable area), frames scaled to the
// client area once the user resizes it; input ignored.
// Made only by MakePlayTarget (player/uPlayTarget.h); calls as for every target.
#include <cstdint>
#include <memory>

#include "player/uPlayTarget.h"

namespace lumi {

std::unique_ptr<TPlayTarget> MakeWindowTarget();

}  // namespace lumi
