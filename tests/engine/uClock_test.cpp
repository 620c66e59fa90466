// The analog clock: its geometry, corner, hands and drawing over the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "core/uLocalTime.h"
#include "engine/uClock.h"
#include "support/uTestTime.h"

using namespace lumi;

namespace {

constexpr TColor32 kGrey = 0xFF404040u;


TClock& Engineish(TClock& c, int side) {
  c.SetColor(0xFFFFFF);
  c.SetTransparency(180);
  c.Init(side, side);
  return c;
}

int Green(TColor32 c) { return static_cast<int>((c >> 8) & 0xFF); }

std::string Name(TPoint p) {
  char s[40];
  std::snprintf(s, sizeof s, "(%d, %d)", p.X, p.Y);
  return s;
}

}  // namespace

TEST(Clock, GeometryOfTheClockOfAn800PixelPicture) {
  // Round(800 / 8) = 100: centre (50, 50), dial radius 40, long ticks to 34, short to 38.
  TClock c;
  c.Init(100, 100);
  struct Case {
    int i;
    TPoint outer, inner;
  } cases[] = {
      {15, {90, 50}, {84, 50}}, {30, {50, 90}, {50, 84}}, {45, {10, 50}, {16, 50}},
      {60, {50, 10}, {50, 16}}, {5, {70, 15}, {67, 21}},  {1, {54, 10}, {54, 12}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("tick " + std::to_string(k.i));
    EXPECT_EQ(c.Number(k.i), k.outer) << Name(c.Number(k.i));
    EXPECT_EQ(c.Number2(k.i), k.inner) << Name(c.Number2(k.i));
  }
  for (int i = 1; i <= 60; ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    EXPECT_NEAR(std::hypot(c.Number(i).X - 50, c.Number(i).Y - 50), 40, 0.75);
    EXPECT_NEAR(std::hypot(c.Number2(i).X - 50, c.Number2(i).Y - 50), i % 5 == 0 ? 34 : 38, 0.75);
  }
  const TClockHands h = TClock::Hands(100, 100, {3, 0, 45});
  EXPECT_EQ(h.Minute, (TPoint{50, 10}));  // 40 long
  EXPECT_EQ(h.Second, (TPoint{10, 50}));
  EXPECT_EQ(h.Hour, (TPoint{75, 50}));    // 25 long

  // Number style: numeral i's top-left, 5 pixels up and left of the rim point.
  c.SetNumberStyle(ntNumber);
  EXPECT_EQ(c.Number(3), (TPoint{85, 45}));
  EXPECT_EQ(c.Number(12), (TPoint{45, 5}));
}

TEST(Clock, HandsPointAtTheTime) {
  struct Case {
    TTimeOfDay t;
    double hour, minute, second;
    TPoint hourEnd, minuteEnd, secondEnd;
  } cases[] = {
      {{12, 30, 15}, 375, 180, 90, {56, 26}, {50, 90}, {90, 50}},
      {{0, 0, 0}, 360, 0, 0, {50, 25}, {50, 10}, {50, 10}},       // midnight shows 12
      {{15, 45, 30}, 112.5, 270, 180, {73, 60}, {10, 50}, {50, 90}},
      {{21, 0, 59}, 270, 0, 354, {25, 50}, {50, 10}, {46, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t.Hour) + ":" + std::to_string(c.t.Minute) + ":" + std::to_string(c.t.Second));
    const TClockHands h = TClock::Hands(100, 100, c.t);
    EXPECT_EQ(h.HourAngle, c.hour);
    EXPECT_EQ(h.MinuteAngle, c.minute);
    EXPECT_EQ(h.SecondAngle, c.second);
    EXPECT_EQ(h.Hour, c.hourEnd) << Name(h.Hour);
    EXPECT_EQ(h.Minute, c.minuteEnd) << Name(h.Minute);
    EXPECT_EQ(h.Second, c.secondEnd) << Name(h.Second);
  }
}

TEST(Clock, PositionIsTenPixelsFromTheCorner) {
  TClock c;
  c.Init(128, 128);
  struct Case {
    int pos;
    TPoint p;
  } cases[] = {{cpTopLeft, {10, 10}}, {cpTopRight, {886, 10}}, {cpBottomLeft, {10, 630}},
               {cpBottomRight, {886, 630}}, {7, {886, 10}}, {-1, {886, 10}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pos);
    c.SetPosition(static_cast<TClockPosition>(k.pos));
    EXPECT_EQ(c.GetPosition(1024, 768), k.p) << Name(c.GetPosition(1024, 768));
  }
}

TEST(Clock, DrawsItsDialInItsCornerOnly) {
  test::TFixedTime fixed({.LocalTime = TTimeOfDay{3, 0, 45}});
  struct Case {
    TClockPosition pos;
    int x, y;  // the clock's top-left in a 400 x 300 frame
  } cases[] = {{cpTopLeft, 10, 10}, {cpTopRight, 290, 10}, {cpBottomLeft, 10, 190}, {cpBottomRight, 290, 190}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pos);
    TClock c;
    Engineish(c, 100).SetPosition(k.pos);
    TBitmap32 frame(400, 300);
    frame.Clear(kGrey);
    c.DrawOnto(frame);
    int changed = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const bool inside = x >= k.x && x < k.x + 100 && y >= k.y && y < k.y + 100;
        if (!inside) {
          ASSERT_EQ(frame.Pixel(x, y), kGrey) << x << "," << y;
        }
        changed += frame.Pixel(x, y) != kGrey;
      }
    EXPECT_GT(changed, 300);
    const int cx = k.x + 50, cy = k.y + 50;
    EXPECT_EQ(frame.Pixel(cx, cy) & 0xFFFFFF, 0xFFFFFFu);  // the cap, unblended
    EXPECT_EQ(frame.Pixel(cx - 4, cy) & 0xFFFFFF, 0x707070u);  // its rim
    EXPECT_GT(Green(frame.Pixel(cx + 15, cy)), 0x80);  // hour hand at three
    EXPECT_GT(Green(frame.Pixel(cx, cy - 30)), 0x80);  // minute hand at twelve
    EXPECT_GT(Green(frame.Pixel(cx - 30, cy)), 0x80);  // second hand at nine
    EXPECT_EQ(frame.Pixel(cx, cy + 25), kGrey);        // nothing points at six
    EXPECT_GT(Green(frame.Pixel(cx + 38, cy)), 0x80);  // the tick at three
    EXPECT_GT(Green(frame.Pixel(cx + 1, cy + 38)), 0x40);  // ... its shadow next to the one at six
  }
}

TEST(Clock, LayerGivesWhatDrawingStraightOntoTheBackgroundGives) {
  // result() keeps the dial and hands in a layer it blends over the background; drawing
  // the same straight onto the background must agree within rounding.
  for (TNumberStyle style : {ntLine, ntNumber})
    for (TTimeOfDay t : {TTimeOfDay{12, 30, 15}, TTimeOfDay{7, 41, 3}}) {
      SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(t.Hour) + ":" + std::to_string(t.Minute));
      test::TFixedTime fixed({.LocalTime = t});
      TBitmap32 bg(160, 160);
      uint32_t s = 99;
      for (int i = 0; i < 160 * 160; ++i) bg.Bits()[i] = 0xFF000000u | ((s = s * 1664525u + 1013904223u) >> 8);
      TClock layered, straight;
      Engineish(layered, 160).SetNumberStyle(style);
      Engineish(straight, 160).SetNumberStyle(style);
      layered.GetBackground(bg, 0, 0);
      straight.GetBackground(bg, 0, 0);
      const TBitmap32& a = layered.result();
      straight.DrawNumbers();
      straight.DrawHands();
      const TBitmap32& b = straight.Bmp();
      int differ = 0;
      for (int i = 0; i < 160 * 160; ++i)
        for (int sh = 0; sh < 24; sh += 8) {
          const int d = std::abs(static_cast<int>((a.Bits()[i] >> sh) & 0xFF) - static_cast<int>((b.Bits()[i] >> sh) & 0xFF));
          ASSERT_LE(d, 2) << "pixel " << i % 160 << "," << i / 160;
          differ += d != 0;
        }
      EXPECT_LT(differ, 160 * 160 * 3 / 50);  // rounding touches few of the values
    }
}

TEST(Clock, ShowsTheTimeReadForEachFrame) {
  TClock c;
  Engineish(c, 120);
  TBitmap32 bg(120, 120);
  bg.Clear(kGrey);
  auto frameAt = [&](TTimeOfDay t) {
    test::TFixedTime fixed({.LocalTime = t});
    c.GetBackground(bg, 0, 0);
    const TBitmap32& r = c.result();
    return std::vector<TColor32>(r.Bits(), r.Bits() + 120 * 120);
  };
  const auto a = frameAt({10, 10, 30}), b = frameAt({10, 10, 31}), a2 = frameAt({10, 10, 30});
  EXPECT_NE(a, b);
  EXPECT_EQ(a, a2);
  // The colour and transparency count at once, not from the next second on.
  c.SetColor(0x00FF00);
  EXPECT_NE(frameAt({10, 10, 30}), a);
}

TEST(Clock, NumeralsAreDrawnInTheNamedFont) {
  test::TFixedTime fixed({.LocalTime = TTimeOfDay{6, 0, 0}});
  TClock c;
  Engineish(c, 200).SetNumberStyle(ntNumber);
  TBitmap32 frame(220, 220);
  frame.Clear(kGrey);
  c.SetPosition(cpTopLeft);
  c.DrawOnto(frame);
  // Around the top-left of "12", "3" and "9" (10 is the clock's offset in the frame).
  for (int i : {12, 3, 9}) {
    SCOPED_TRACE(i);
    const TPoint p = c.Number(i);
    int lit = 0;
    for (int y = p.Y; y < p.Y + 14; ++y)
      for (int x = p.X; x < p.X + 16; ++x) lit += Green(frame.Pixel(x + 10, y + 10)) > 0x80;
    EXPECT_GT(lit, 8);
  }
}

TEST(Clock, SmallClocksAreDrawnInsideTheirSquareAndLargeOnesAreClipped) {
  // Under 22 pixels the dial radius is 0 or less: the ticks collapse or turn inside out,
  // but the hands and the white cap are drawn, and nothing lands outside the clock's
  // square or the frame.
  test::TFixedTime fixed({.LocalTime = TTimeOfDay{1, 2, 3}});
  struct Case {
    int side, frameW, frameH;
    bool drawn;
  } cases[] = {{21, 200, 200, true}, {12, 200, 200, true}, {5, 200, 200, true}, {1, 200, 200, true},
               {0, 200, 200, false}, {22, 200, 200, true},
               {100, 60, 50, true},   // larger than the frame
               {15, 30, 20, true}};   // partly off the frame
  for (const Case& k : cases) {
    SCOPED_TRACE(k.side);
    TClock c;
    Engineish(c, k.side).SetPosition(cpBottomRight);
    TBitmap32 frame(k.frameW, k.frameH);
    frame.Clear(kGrey);
    c.DrawOnto(frame);
    const TPoint at = c.GetPosition(k.frameW, k.frameH);
    bool changed = false;
    for (int y = 0; y < k.frameH; ++y)
      for (int x = 0; x < k.frameW; ++x) {
        const bool in = x >= at.X && x < at.X + k.side && y >= at.Y && y < at.Y + k.side;
        if (frame.Pixel(x, y) == kGrey) continue;
        changed = true;
        ASSERT_TRUE(in) << x << "," << y;
      }
    EXPECT_EQ(changed, k.drawn);
    const int cx = at.X + k.side / 2, cy = at.Y + k.side / 2;
    if (k.drawn && cx >= 0 && cx < k.frameW && cy >= 0 && cy < k.frameH) {
      EXPECT_EQ(frame.Pixel(cx, cy), 0xFFFFFFFFu);  // the cap's fill
    }
  }
}

TEST(Clock, ThickLineIsTwoQuadrilaterals) {
  // A vertical line: the sideways quadrilateral covers its own column and half of each
  // neighbour; the other one has no width, so nothing is blended twice.
  TBitmap32 b(20, 20);
  b.Clear(0xFF000000u);
  TClock::ThickLine(b, 10, 3, 10, 15, 0xFFFFFFFFu, 1);
  EXPECT_EQ(b.Pixel(10, 9) & 0xFF, 0xFFu);
  EXPECT_NEAR(static_cast<int>(b.Pixel(9, 9) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(b.Pixel(11, 9) & 0xFF), 128, 2);
  EXPECT_EQ(b.Pixel(8, 9) & 0xFF, 0u);
  EXPECT_EQ(b.Pixel(10, 1) & 0xFF, 0u);
  // A diagonal one keeps a width across its direction.
  b.Clear(0xFF000000u);
  TClock::ThickLine(b, 2, 2, 16, 16, 0xFFFFFFFFu, 1);
  EXPECT_EQ(b.Pixel(9, 9) & 0xFF, 0xFFu);
  EXPECT_GT(b.Pixel(10, 9) & 0xFF, 0x40u);
  EXPECT_EQ(b.Pixel(12, 9) & 0xFF, 0u);
}

// The clock keeps its layer from frame to frame and redraws only where the hands were;
// whatever times follow one another, DrawOnto must give the frame the bytes a clock that
// never drew before gives it with the steps one by one (background, result, copy back),
// in every corner and partly off the frame.
TEST(Clock, DrawOntoEqualsTheStepsOfAFreshClockFrameAfterFrame) {
  // Seconds moving within a minute (the second hand sweeping round), minutes and hours
  // jumping, a time repeated.
  const TTimeOfDay times[] = {{10, 10, 30}, {10, 10, 31}, {10, 10, 52}, {10, 10, 7}, {4, 50, 5}, {4, 50, 5},
                              {4, 50, 35},  {12, 0, 0},   {6, 31, 59},  {9, 15, 45}, {9, 15, 15}, {2, 40, 20},
                              {11, 55, 1},  {0, 0, 30},   {7, 20, 8}};
  for (const auto& [side, fw, fh] : {std::tuple{160, 400, 300}, std::tuple{100, 80, 60}, std::tuple{31, 200, 120}})
    for (TNumberStyle style : {ntLine, ntNumber})
      for (TClockPosition pos : {cpTopLeft, cpBottomRight}) {
        SCOPED_TRACE(std::to_string(side) + " in " + std::to_string(fw) + "x" + std::to_string(fh) + ", style " +
                     std::to_string(style) + ", corner " + std::to_string(pos));
        TClock kept;
        Engineish(kept, side).SetNumberStyle(style);
        kept.SetPosition(pos);
        uint32_t s = static_cast<uint32_t>(side * 31 + pos);
        for (const TTimeOfDay& t : times) {
          test::TFixedTime fixed({.LocalTime = t});
          TBitmap32 frame(fw, fh);
          for (int i = 0; i < fw * fh; ++i) frame.Bits()[i] = 0xFF000000u | ((s = s * 1664525u + 1013904223u) >> 8);
          TBitmap32 expect;
          expect.Assign(frame);
          TClock fresh;
          Engineish(fresh, side).SetNumberStyle(style);
          fresh.SetPosition(pos);
          const TPoint p = fresh.GetPosition(fw, fh);
          fresh.GetBackground(expect, p.X, p.Y);
          const TBitmap32& r = fresh.result();
          for (int y = std::max(p.Y, 0); y < std::min(p.Y + side, fh); ++y)
            for (int x = std::max(p.X, 0); x < std::min(p.X + side, fw); ++x) expect.SetPixel(x, y, r.Pixel(x - p.X, y - p.Y));
          kept.DrawOnto(frame);
          for (int i = 0; i < fw * fh; ++i)
            ASSERT_EQ(frame.Bits()[i], expect.Bits()[i]) << t.Hour << ":" << t.Minute << ":" << t.Second << " at "
                                                          << i % fw << "," << i / fw;
        }
      }
}
