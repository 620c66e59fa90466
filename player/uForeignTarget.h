#pragma once
// The foreign window target: an X11 window someone else made (-root, -window-id,
// xscreensaver's, the settings' preview box). No cursor or input business; its size and
// its end are watched on an X connection of our own, since SDL hears of neither.
// Made only by MakePlayTarget (player/uPlayTarget.h); calls as for every target.
#include <cstdint>
#include <memory>

#include "player/uPlayTarget.h"

namespace lumi {

std::unique_ptr<TPlayTarget> MakeForeignTarget(uint64_t id);

}  // namespace lumi
