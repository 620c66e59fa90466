// Placeholder so the core test program exists; the core tests replace it.
#include <gtest/gtest.h>

#include "core/uMath.h"

TEST(Round, HalvesGoToEven) {
  EXPECT_EQ(lumi::Round(0.5), 0);
  EXPECT_EQ(lumi::Round(1.5), 2);
  EXPECT_EQ(lumi::Round(-2.5), -2);
  EXPECT_EQ(lumi::Round(7.68), 8);
}
