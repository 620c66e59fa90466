// The clock through the engine: its size, corner and that it draws nowhere else.
#include "engine/uClockOverlay.h"

#include <gtest/gtest.h>

#include <string>

#include "core/uLocalTime.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "project/uZQProject.h"
#include "support/uTestScene.h"
#include "support/uTestTime.h"

using namespace lumi;

namespace {

// Opaque and far from white, so both a stray pixel and the white cap of the clock stand out
// against it.
constexpr TColor32 kGround = 0xFF336699u;

class ClockOverlayTest : public ::testing::Test {
protected:
  // Holds the time of day at 10:10:30, so the hands point the same way in each case.
  test::TFixedTime FTime{{.Tick = 100, .Randomize = 1, .LocalTime = TTimeOfDay{10, 10, 30}}};
};

}  // namespace

TEST_F(ClockOverlayTest, AnEighthOfTheWidthInItsCornerAndNowhereElse) {
  struct Case {
    int w, h;
    bool show;
    TClockPosition pos;
    // The size is the width over 8, rounded, and the corner lies 10 pixels in: 171 wide gives 21,
    // so x = 171 - 10 - 21 = 140 and y = 100 - 10 - 21 = 69.
    int clock;       // the clock's size
    int side, x, y;  // the drawn square; side 0: nothing drawn
  } cases[] = {
      {800, 600, true, cpBottomRight, 100, 100, 690, 490},  // 100 on both sides, not 600 / 8
      {1024, 768, true, cpBottomRight, 128, 128, 886, 630},
      {800, 600, true, cpBottomLeft, 100, 100, 10, 490},
      {400, 900, true, cpTopRight, 50, 50, 340, 10},
      {800, 600, false, cpTopLeft, 100, 0, 0, 0},
      {168, 100, true, cpTopLeft, 21, 21, 10, 10},          // a dial radius of 0: hands and cap
      {171, 100, true, cpBottomRight, 21, 21, 140, 69},
      {40, 30, true, cpTopLeft, 5, 5, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.pos));
    // Declared before the engine, which gets its address, so it is destroyed after it.
    TProject p;
    test::MakeDryProject(p, c.w, c.h, kGround);
    TAnimEngine e;
    e.ShowClock = c.show;
    e.Clock().SetPosition(c.pos);
    e.SetProject(&p);
    e.InitRender();
    // With weather off, a pixel that differs from the ground can be put down to the clock.
    e.SetWeatherActive(false);
    AdvanceFakeTick(32);
    e.RenderNext();
    // Checked for the hidden clock too: it is still sized to 100, though nothing is drawn.
    EXPECT_EQ(e.Clock().Width(), c.clock);
    EXPECT_EQ(e.Clock().Height(), c.clock);
    const TBitmap32& f = e.GetRenderResult();
    int inside = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool in = x >= c.x && x < c.x + c.side && y >= c.y && y < c.y + c.side;
        if (!in) {
          ASSERT_EQ(f.Pixel(x, y), kGround) << x << "," << y;
        }
        // Adds 1 for a changed pixel in the square; with side 0 no pixel is inside, so the whole
        // frame must stay ground.
        inside += in && f.Pixel(x, y) != kGround;
      }
    EXPECT_EQ(inside > 0, c.side > 0);
    if (c.side > 0) {
      // The cap covers the middle, whatever the hands show; the mask leaves alpha out.
      EXPECT_EQ(f.Pixel(c.x + c.side / 2, c.y + c.side / 2) & 0xFFFFFF, 0xFFFFFFu);
    }
  }
}
