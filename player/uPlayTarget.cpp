/*
 * Maps a target kind to a newly made target, owned by the caller; foreignWindow matters for
 * tkForeign alone.
 */
#include "player/uPlayTarget.h"

#include "player/uForeignTarget.h"
#include "player/uFullScreenTarget.h"
#include "player/uWallpaperTarget.h"
#include "player/uWindowTarget.h"

namespace lumi {

std::unique_ptr<TPlayTarget> MakePlayTarget(TTargetKind kind, uint64_t foreignWindow) {
  switch (kind) {
    case TTargetKind::tkWindow:
      return MakeWindowTarget();
    case TTargetKind::tkForeign:
      return MakeForeignTarget(foreignWindow);
    case TTargetKind::tkWallpaper:
      return MakeWallpaperTarget(nullptr);
    // Falls to the return below, as would a value outside the enum.
    case TTargetKind::tkFullScreen:
      break;
  }
  return MakeFullScreenTarget();
}

}  // namespace lumi
