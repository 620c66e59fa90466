/*
 * Turns successive pointer positions into a yes or no on closing.
 */
#include "player/uScrInput.h"

#include <cstdlib>

namespace lumi {

bool TScrInput::MouseMove(int x, int y) {
  if (FWindowedMode || FClosing) return false;
  if (MouseSkipCount > 0) {
    --MouseSkipCount;
    return false;
  }
  // With -1 for no position yet, the first counted move measures zero.
  if (LastMouseX == -1) LastMouseX = x;
  if (LastMouseY == -1) LastMouseY = y;
  const bool close = std::abs(x - LastMouseX) > 2 || std::abs(y - LastMouseY) > 2;
  LastMouseX = x;
  LastMouseY = y;
  return close;
}

}  // namespace lumi
