#include <gtest/gtest.h>

#include "player/uPauseReasons.h"

namespace lumi {
namespace {

TEST(PauseReasons, ThePauseLastsWhileAnyReasonIsLeft) {
  TPauseReasons r;
  EXPECT_EQ(r.Describe(), "playing");
  EXPECT_TRUE(r.Set(prCovered, true));    // the pause begins
  EXPECT_FALSE(r.Set(prLocked, true));    // already paused
  EXPECT_EQ(r.Describe(), "paused (covered, locked)");
  EXPECT_FALSE(r.Set(prCovered, false));  // the session is still locked
  EXPECT_TRUE(r.Paused());
  EXPECT_FALSE(r.Set(prCovered, false));  // clearing twice changes nothing
  EXPECT_TRUE(r.Set(prLocked, false));    // the last reason went: it plays on
  EXPECT_FALSE(r.Paused());
  EXPECT_TRUE(r.Set(prOnBattery, true));
  EXPECT_TRUE(r.Set(prAsked, true) == false && r.Has(prAsked));
  EXPECT_EQ(r.Describe(), "paused (asked, on battery)");
}

}  // namespace
}  // namespace lumi
