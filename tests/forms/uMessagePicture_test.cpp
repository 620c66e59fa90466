// The reason a screensaver cannot play, drawn into its window at every size.
#include "forms/uMessagePicture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumi {
namespace {

TEST(MessagePicture, TheReasonIsDrawnCentredAtEverySize) {
  const std::string reason =
      "/home/me/savers/Lake.scr: the project cannot be loaded: picture count 44768 exceeds the remaining 22058 bytes";
  struct Case {
    int w, h;
  } cases[] = {{152, 112}, {320, 200}, {1024, 768}, {1920, 1080}, {2560, 600}, {400, 1600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    TBitmap32 bmp(c.w, c.h);
    bmp.Clear(0xFF808080u);
    DrawMessagePicture(bmp, "This screensaver cannot play", reason);
    int lit = 0, left = c.w, right = -1, top = c.h, bottom = -1;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const TColor32 p = bmp.Pixel(x, y) & 0x00FFFFFFu;
        if (p == 0) continue;
        ++lit;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    // Text on black, and not a few stray pixels: letters cover a fair share of their box.
    ASSERT_GT(lit, c.w * c.h / 400);
    EXPECT_LT(lit, c.w * c.h / 3);
    // Inside the window with a margin, and centred.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, c.w - 1);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, c.h - 1);
    EXPECT_NEAR((left + right) / 2.0, c.w / 2.0, c.w * 0.08);
    EXPECT_NEAR((top + bottom) / 2.0, c.h / 2.0, c.h * 0.15);
  }
}

}  // namespace
}  // namespace lumi
