/*
 * Checks that window ids given as text are parsed whole or refused, in decimal or 0x hexadecimal.
 */
#include <gtest/gtest.h>

#include "platform/uX11Window.h"

namespace lumi {
namespace {

TEST(X11Window, WindowIds) {
  EXPECT_EQ(ParseDecimalId("12345"), 12345u);
  EXPECT_FALSE(ParseDecimalId(""));
  EXPECT_FALSE(ParseDecimalId("12a"));
  EXPECT_FALSE(ParseDecimalId("-5"));
  EXPECT_FALSE(ParseDecimalId("0x10"));
  // Twenty-three digits exceed 64 bits; the value is refused, not wrapped.
  EXPECT_FALSE(ParseDecimalId("99999999999999999999999"));
  EXPECT_EQ(ParseWindowId("0x1c00007"), 0x1c00007u);
  EXPECT_EQ(ParseWindowId("0X1C"), 0x1Cu);
  EXPECT_EQ(ParseWindowId("29360135"), 29360135u);
  EXPECT_FALSE(ParseWindowId("0x"));
  EXPECT_FALSE(ParseWindowId("0xZZ"));
}

}  // namespace
}  // namespace lumi
