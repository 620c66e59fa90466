/*
 * Checks the player's timing and placement arithmetic on plain numbers, with no window or clock.
 * One part is the sleep left in a 32 ms frame period; the rest centre a picture or window and
 * shrink a window that would not fit its screen area. Each case stands alone, since no state
 * passes between calls.
 */
#include <gtest/gtest.h>

#include "player/uFrameTiming.h"

namespace lumi {
namespace {

// The elapsed time is an unsigned difference, so it survives the wrap: 0x00000005 - 0xFFFFFFF0 is
// 21, and 32 - 21 leaves 11.
TEST(FrameTiming, SleepsTheRestOfThePeriod) {
  struct Case {
    uint32_t last, now, sleep;
  } cases[] = {
      {1000, 1010, 22},               // 10 ms of work
      {1000, 1045, 0},                // 45 ms: no sleep
      {1000, 1032, 0},                // exactly one period
      {1000, 1031, 1},
      {1000, 1000, 32},
      {0, 5'000'000, 0},              // the first frame never sleeps
      {0xFFFFFFF0u, 0x00000005u, 11}, // across the 32-bit wrap: 21 ms of work
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " -> " << c.now);
    // The current time goes first, the reverse of the table's order.
    EXPECT_EQ(FrameSleepMs(c.now, c.last), c.sleep);
  }
}

TEST(FrameTiming, DrawOffsets) {
  struct Case {
    const char* name;
    bool stretch, proportional;
    int screenW, screenH, picW, picH;
    int x, y;
  } cases[] = {
      // 800x600 on 1280x1024: fitted to 1280x960 with Proportional, to the screen without.
      {"stretch proportional", true, true, 1280, 1024, 1280, 960, 0, 32},
      {"stretch", true, false, 1280, 1024, 1280, 1024, 0, 0},
      {"as is", false, false, 1280, 1024, 800, 600, 240, 212},
      {"larger than the screen", false, false, 1024, 768, 1600, 1200, -288, -216},
      {"odd difference truncates toward zero", false, false, 1024, 768, 1025, 769, 0, 0},
      {"odd difference, smaller", false, false, 1024, 768, 1021, 765, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture size passed in is the already fitted one, so Proportional gives (1024 - 960) / 2
    // = 32 for y.
    const TFrameOffset o = FrameOffset(c.stretch, c.proportional, c.screenW, c.screenH, c.picW, c.picH);
    EXPECT_EQ(o.X, c.x);
    EXPECT_EQ(o.Y, c.y);
  }
}

TEST(FrameTiming, WindowCentredOnScreen) {
  const TFrameOffset a = CentredWindowPos(1920, 1080, 800, 600);
  EXPECT_EQ(a.X, 560);
  EXPECT_EQ(a.Y, 240);
  const TFrameOffset b = CentredWindowPos(1024, 768, 1600, 1201);
  EXPECT_EQ(b.X, -288);
  EXPECT_EQ(b.Y, -216);  // -433 / 2 truncates toward zero
}

// The frame is taken off the area before scaling: 1920 x 1050 less 4 x 26 leaves 1916 x 1024, so
// 3840 x 2160 becomes 1820 x 1024, and x is (1916 - 1820) / 2 = 48. A side that would scale to 0
// stays 1.
TEST(FrameTiming, APictureLargerThanTheScreenGetsAFittedWindow) {
  struct Case {
    const char* name;
    int areaX, areaY, areaW, areaH, frameW, frameH, picW, picH;
    bool shrunk;
    int w, h, x, y;
  } cases[] = {
      {"fits: unchanged", 0, 0, 1920, 1050, 0, 0, 800, 600, false, 800, 600, 0, 0},
      {"exactly the area", 0, 0, 1024, 768, 0, 0, 1024, 768, false, 1024, 768, 0, 0},
      {"too wide", 0, 0, 1024, 768, 0, 0, 2048, 512, true, 1024, 256, 0, 256},
      {"too tall", 0, 0, 1024, 768, 0, 0, 600, 1536, true, 300, 768, 362, 0},
      // A panel of 30 pixels on top and a frame of 2 + 2 by 24 + 2.
      {"panel and frame", 0, 30, 1920, 1050, 4, 26, 3840, 2160, true, 1820, 1024, 48, 30},
      {"second monitor", 1920, 0, 1280, 1024, 0, 0, 2560, 1440, true, 1280, 720, 1920, 152},
      {"one pixel tall", 0, 0, 1000, 700, 0, 0, 100000, 10, true, 1000, 1, 0, 349},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TWindowFit f = FitWindowToArea(c.areaX, c.areaY, c.areaW, c.areaH, c.frameW, c.frameH, c.picW, c.picH);
    EXPECT_EQ(f.Shrunk, c.shrunk);
    EXPECT_EQ(f.W, c.w);
    EXPECT_EQ(f.H, c.h);
    // Position is checked only for shrunk windows; the zeros in the other rows are fillers.
    if (!c.shrunk) continue;
    EXPECT_EQ(f.X, c.x);
    EXPECT_EQ(f.Y, c.y);
    // The frame counts too: 30 + 1024 + 26 just reaches the bottom edge, 1080.
    EXPECT_LE(f.X + f.W + c.frameW, c.areaX + c.areaW);
    EXPECT_LE(f.Y + f.H + c.frameH, c.areaY + c.areaH);
  }
}

}  // namespace
}  // namespace lumi
