// The rain: how drops move, re-enter and are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/uRandom.h"
#include "engine/uRain.h"

using namespace lumi;

namespace {

// A rain over a black bitmap, untimed, at 100 % (Speed index 10, MasterSpeed 100), so a
// drop falls 3 x Distance pixels per step.
struct TRainFixture {
  TBitmap32 bmp;
  TRain rain;
  explicit TRainFixture(int W = 200, int H = 150) : bmp(W, H) {
    rain.SetBitmap(&bmp);
    rain.UseTimer = false;
    rain.Speed = 10;
    rain.MasterSpeed = 100;
    rain.MasterLength = 10;
    rain.Opacity = 10;
    rain.Direction = 90;
  }
  TRainRec& One(double x, double y, int dist, int len) {
    rain.Drops().assign(1, TRainRec{});
    TRainRec& d = rain.Drops()[0];
    d.X = x;
    d.Y = y;
    d.Distance = dist;
    d.Length = len;
    return d;
  }
  uint32_t Grey(int x, int y) const { return bmp.Pixel(x, y) & 0xFF; }
};

}  // namespace

TEST(Rain, FallAngleMovesAndLeansTheDrop) {
  struct Case {
    int param3;
    double dxPerPixel;  // sideways move per pixel of fall
  } cases[] = {{90, 0.0}, {60, -0.5}, {120, 0.5}, {180, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Param3 " + std::to_string(c.param3));
    TRainFixture f;
    f.rain.Direction = 180 - c.param3;
    f.One(100, 40, 3, 4);
    f.rain.RenderRain();
    const TRainRec& d = f.rain.Drops()[0];
    EXPECT_EQ(d.Y, 49.0);  // 3 x Distance x step 1
    EXPECT_EQ(d.X, 100 + 9 * c.dxPerPixel);
    // The streak from the new upper end: 12 pixels long, leaning the same way.
    const int x1 = 100 + static_cast<int>(std::nearbyint(9 * c.dxPerPixel));
    EXPECT_GT(f.Grey(x1, 49), 0u);
    const int x2 = x1 + static_cast<int>(std::nearbyint(11 * c.dxPerPixel));
    EXPECT_GT(f.Grey(x2, 60), 0u);
    if (c.dxPerPixel == 0) {
      for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
          if (x != 100) {
            ASSERT_EQ(f.Grey(x, y), 0u) << x << "," << y;
          }
        }
    }
  }
}

TEST(Rain, StreakHasATailAndAHeadAndLeavesOutItsEnd) {
  // Distance 4, Length 4, MasterLength 10: 16 pixels, the last quarter brighter. Grey 255
  // over black gives the alpha itself.
  struct Case {
    int dist;
    uint32_t grey, tail, head;
  } cases[] = {{2, 218, 90, 195}, {3, 227, 110, 215}, {4, 255, 130, 235}};
  for (const Case& c : cases) {
    SCOPED_TRACE("distance " + std::to_string(c.dist));
    TRainFixture f;
    f.One(50, 20, c.dist, 4);
    f.rain.DrawRain();
    const int len = 4 * c.dist, split = len * 6 / 8;
    auto expect = [&](uint32_t a) { return (c.grey * a + 127) / 255; };
    for (int y = 20; y < 20 + split; ++y) EXPECT_NEAR(f.Grey(50, y), expect(c.tail), 1) << "y " << y;
    for (int y = 20 + split; y < 20 + len; ++y) EXPECT_NEAR(f.Grey(50, y), expect(c.head), 1) << "y " << y;
    EXPECT_EQ(f.Grey(50, 20 + len), 0u);  // the end point is left out
    EXPECT_EQ(f.Grey(50, 19), 0u);
  }
}

TEST(Rain, AlphasFollowTheOpacity) {
  struct Case {
    int dist, opacity;
    uint32_t tail, head;
  } cases[] = {
      {2, 10, 90, 195}, {3, 10, 110, 215}, {4, 10, 130, 235},
      {4, 0, 0, 0},                        // invisible
      {2, 5, 45, 98},                      // 97.5 goes to the even 98
      {4, 15, 130, 235}, {4, -3, 0, 0},    // outside 0..10: the nearest end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dist) + " at " + std::to_string(c.opacity));
    EXPECT_EQ(RainTailAlpha(c.dist, c.opacity), c.tail);
    EXPECT_EQ(RainHeadAlpha(c.dist, c.opacity), c.head);
  }
}

TEST(Rain, StepFollowsTimeSpeedAndMaster) {
  struct Case {
    bool timed;
    int renderTime, speedIndex, master;
    double step;
  } cases[] = {
      {true, 50, 10, 100, 1.0},
      {true, 1500, 10, 100, 0.2},   // a stall counts as 10 ms
      {true, 1000, 10, 100, 20.0},  // a second still counts
      {true, -7, 10, 100, 0.2},
      {true, 25, 19, 200, 4.8},     // 25/50 x 480 % x 200 %
      {false, 1500, 4, 100, 0.5},   // untimed: the time does not count
      {false, 0, 99, 100, 5.0},     // an index beyond the table: its last entry
      {false, 0, -1, 100, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.renderTime) + " ms, index " + std::to_string(c.speedIndex));
    TRainFixture f;
    f.rain.UseTimer = c.timed;
    f.rain.RenderTime = c.renderTime;
    f.rain.Speed = c.speedIndex;
    f.rain.MasterSpeed = c.master;
    EXPECT_DOUBLE_EQ(f.rain.StepSize(), c.step);
    f.One(10, 10, 2, 1);
    f.rain.RenderRain();
    EXPECT_DOUBLE_EQ(f.rain.Drops()[0].Y, 10 + 6 * c.step);
  }
}

TEST(Rain, DropsLeavingSidewaysComeBackInTwoTests) {
  // W 200: below -20 a drop goes to 200 + Random(100); landing beyond 220 it goes on to
  // -Random(100) in the same step. Drawn with the same seed, the expected values come
  // from the generator itself.
  bool kept = false, sentBack = false;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandSeed(seed);
    const int r1 = Random(100), r2 = Random(100);
    const double expect = 200 + r1 > 220 ? -r2 : 200 + r1;
    (200 + r1 > 220 ? sentBack : kept) = true;
    TRainFixture f;
    f.rain.Direction = 180;  // a pixel to the left per pixel of fall
    f.One(-15, 10, 2, 1);    // falls 6 pixels: -21 is beyond the left margin
    RandSeed(seed);
    f.rain.RenderRain();
    EXPECT_EQ(f.rain.Drops()[0].X, expect);
  }
  EXPECT_TRUE(kept);
  EXPECT_TRUE(sentBack);

  // Exactly on the margins nothing happens; beyond the right one the drop goes left.
  struct Case {
    double x;
    bool moved;
  } cases[] = {{-20, false}, {220, false}, {220.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TRainFixture f;
    f.rain.MasterSpeed = 0;  // no fall
    f.One(c.x, 10, 2, 1);
    f.rain.RenderRain();
    if (c.moved) {
      EXPECT_LE(f.rain.Drops()[0].X, 0);
      EXPECT_GT(f.rain.Drops()[0].X, -100);
    } else {
      EXPECT_EQ(f.rain.Drops()[0].X, c.x);
    }
  }
}

TEST(Rain, DropsBelowTheBottomReenterAboveKeepingX) {
  TRainFixture f;
  f.One(33, 148, 4, 1);  // 148 + 12 > 150
  f.rain.RenderRain();
  EXPECT_EQ(f.rain.Drops()[0].X, 33);
  EXPECT_LE(f.rain.Drops()[0].Y, 0);
  EXPECT_GT(f.rain.Drops()[0].Y, -100);
  // A distance out of range is brought back to 2..4.
  f.One(33, 10, 9, 1);
  f.rain.RenderRain();
  EXPECT_EQ(f.rain.Drops()[0].Distance, 4);
}

TEST(Rain, CountIsCappedAndInitFillsTheBitmap) {
  struct Case {
    int32_t asked, kept;
  } cases[] = {{1200, 1000}, {1000, 1000}, {5, 5}, {0, 0}, {-4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    TRainFixture f(64, 48);
    f.rain.SetRainCount(c.asked);
    EXPECT_EQ(f.rain.RainCount(), c.kept);
    RandSeed(3);
    f.rain.Init();
    ASSERT_EQ(f.rain.Drops().size(), static_cast<size_t>(c.kept));
    for (const TRainRec& d : f.rain.Drops()) {
      EXPECT_TRUE(d.X >= 0 && d.X < 64 && d.Y >= 0 && d.Y < 48);
      EXPECT_TRUE(d.Distance >= 2 && d.Distance <= 4);
      EXPECT_TRUE(d.Length >= 1 && d.Length <= 4);
    }
  }
}

TEST(Rain, SeamlessModeMakesGroupsOfThree) {
  TRainFixture f(300, 90);
  f.rain.SeamlessMode = true;
  f.rain.SetRainCount(100);
  f.rain.Init();
  EXPECT_EQ(f.rain.RainCount(), 99);
  ASSERT_EQ(f.rain.Drops().size(), 99u);
  const double step = 30.0 / 36;  // a third of the height over FrameCount frames
  std::set<double> xs;
  for (int j = 0; j < 33; ++j) {
    SCOPED_TRACE("group " + std::to_string(j));
    const TRainRec* g = &f.rain.Drops()[static_cast<size_t>(3 * j)];
    const int dist = 2 + j % 3;
    xs.insert(g[0].X);
    for (int m = 0; m < 3; ++m) {
      EXPECT_EQ(g[m].X, g[0].X);
      EXPECT_EQ(g[m].Y, g[0].Y + 30 * m);
      EXPECT_EQ(g[m].Distance, dist);
      EXPECT_EQ(g[m].Length, g[0].Length);
      EXPECT_DOUBLE_EQ(g[m].DirY, (dist == 2 ? 1 : dist == 3 ? 2 : 4) * step * 2);
    }
  }
  EXPECT_EQ(xs.size(), 33u);
  // Straight down in seamless mode, whatever the direction; a drop below returns to 0.
  f.rain.Direction = 120;
  const TRainRec before = f.rain.Drops()[0];
  f.rain.RenderRain();
  EXPECT_EQ(f.rain.Drops()[0].X, before.X);
  EXPECT_DOUBLE_EQ(f.rain.Drops()[0].Y, before.Y + before.DirY);
}

TEST(Rain, DrawsClippedAtEveryEdge) {
  // Drops across all four edges, leaning both ways: nothing is written outside the bitmap
  // (the sanitizer builds catch a stray write), and the parts inside are drawn.
  for (int dir : {60, 90, 120}) {
    SCOPED_TRACE(dir);
    TRainFixture f(40, 30);
    f.rain.Direction = dir;
    auto& drops = f.rain.Drops();
    drops.clear();
    for (int x : {-5, 0, 20, 39, 41})
      for (int y : {-10, -2, 15, 28, 31}) drops.push_back(TRainRec{double(x), double(y), 4, 4, 0, 0});
    f.rain.DrawRain();
    if (dir == 90) {
      EXPECT_GT(f.Grey(20, 0), 0u);   // the drop from above reaches into the top rows
      EXPECT_GT(f.Grey(20, 29), 0u);  // the one at 28 reaches the last row
    }
  }
}
