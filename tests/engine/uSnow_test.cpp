// The snow: how flakes move, change size, re-enter and are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/uRandom.h"
#include "core/uDraw32.h"
#include "engine/uSnow.h"

using namespace lumi;

namespace {

struct TSnowFixture {
  TBitmap32 bmp;
  TSnow snow;
  explicit TSnowFixture(int W = 200, int H = 150) : bmp(W, H) {
    snow.SetBitmap(&bmp);
    snow.UseTimer = true;
    snow.Speed = 10;  // 100 %
    snow.MasterSpeed = 100;
    snow.Opacity = 10;
    snow.SnowSize = 8;
  }
  TSnowRec& One(double x, double y, int size, double dirX = 0) {
    snow.Flakes().assign(1, TSnowRec{x, y, size, dirX, 0});
    return snow.Flakes()[0];
  }
  uint32_t Grey(int x, int y) const { return bmp.Pixel(x, y) & 0xFF; }
};

// White at alpha a over black, then at alpha b over that: what source-over gives.
uint32_t Over(uint32_t d, uint32_t a) { return (255 * a + d * (255 - a) + 127) / 255; }

}  // namespace

TEST(Snow, SizesAreClampedIntoTheProjectsRange) {
  // Init runs before the engine hands over the size, so flakes start at 6..8; Param3 4
  // lowers all of them to 4 in the first frame, and they wander within 2..4 afterwards.
  TSnowFixture f(320, 240);
  RandSeed(11);
  f.snow.SetSnowCount(500);
  f.snow.Init();
  for (const TSnowRec& s : f.snow.Flakes()) ASSERT_TRUE(s.Distance >= 6 && s.Distance <= 8);
  f.snow.SnowSize = 4;
  f.snow.RenderTime = 30;
  f.snow.RenderSnow();
  for (const TSnowRec& s : f.snow.Flakes()) ASSERT_EQ(s.Distance, 4);
  std::map<int, int> seen;
  for (int frame = 0; frame < 200; ++frame) {
    f.snow.RenderSnow();
    for (const TSnowRec& s : f.snow.Flakes()) ++seen[s.Distance];
  }
  EXPECT_EQ(seen.begin()->first, 2);
  EXPECT_EQ(seen.rbegin()->first, 4);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(Snow, SmallestSizesKeepTheirRangeAndOnlyHopelessOnesAreLifted) {
  // Sizes wander within S-2..S: with S 2 a flake of size 0 pauses, with S 1 one of size
  // -1 rises, until the walk brings it back. Only S <= 0, where no size of the range
  // falls, plays every flake at size 1.
  struct Case {
    int S, lowest, highest;
  } cases[] = {{2, 0, 2}, {1, -1, 1}, {0, 1, 1}, {-3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("SnowSize " + std::to_string(c.S));
    TSnowFixture f(100, 100);
    RandSeed(5);
    f.snow.SetSnowCount(200);
    f.snow.Init();
    f.snow.SnowSize = c.S;
    f.snow.RenderTime = 30;
    std::map<int, int> seen;
    int paused = 0;
    for (int frame = 0; frame < 300; ++frame) {
      std::vector<TSnowRec> before = f.snow.Flakes();
      f.snow.RenderSnow();
      for (size_t i = 0; i < before.size(); ++i) {
        const TSnowRec& now = f.snow.Flakes()[i];
        ++seen[now.Distance];
        if (before[i].Distance == 0) {
          ASSERT_EQ(now.Y, before[i].Y);
          ++paused;
        } else if (before[i].Distance > 0 && before[i].Y + before[i].Distance * f.snow.StepSize() <= 99) {
          ASSERT_GT(now.Y, before[i].Y);
        }
      }
    }
    EXPECT_EQ(seen.begin()->first, c.lowest);
    EXPECT_EQ(seen.rbegin()->first, c.highest);
    if (c.lowest <= 0) {
      EXPECT_GT(paused, 0);
    }
  }
}

TEST(Snow, StepFollowsTimeSpeedAndMaster) {
  struct Case {
    bool timed;
    int renderTime, speedIndex, master, size;
    double fall;  // pixels down in one step
  } cases[] = {
      {true, 70, 10, 100, 6, 6.0},      // 70 ms at 100 %: a size-6 flake falls 6 pixels
      {true, 2000, 10, 100, 7, 1.0},    // a stall counts as 10 ms
      {true, 1500, 10, 100, 7, 1.0},
      {true, 140, 0, 50, 8, 0.8},       // 2 x 10 % x 50 % x 8
      {false, 2000, 19, 100, 6, 28.8},  // untimed: 480 % x 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.renderTime) + " ms, size " + std::to_string(c.size));
    TSnowFixture f;
    f.snow.UseTimer = c.timed;
    f.snow.RenderTime = c.renderTime;
    f.snow.Speed = c.speedIndex;
    f.snow.MasterSpeed = c.master;
    f.One(100, 20, c.size);
    f.snow.RenderSnow();
    EXPECT_DOUBLE_EQ(f.snow.Flakes()[0].Y, 20 + c.fall);
    EXPECT_EQ(f.snow.Flakes()[0].X, 100);
  }
}

TEST(Snow, FlakesLeavingSidewaysComeBackInTwoTests) {
  // W 200: below 0 a flake goes to 200 + Random(50); any landing beyond 200 goes on to
  // -Random(50) in the same step. The same seed gives the expected draws.
  bool kept = false, sentBack = false;
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandSeed(seed);
    if (Random(20) == 0) Random(3);  // the size walk draws first
    const int r1 = Random(50), r2 = Random(50);
    const double expect = r1 > 0 ? -r2 : 200;
    (r1 > 0 ? sentBack : kept) = true;
    TSnowFixture f;
    f.snow.UseTimer = false;
    f.One(0.5, 20, 8, -1);  // one pixel to the left per step
    RandSeed(seed);
    f.snow.RenderSnow();
    EXPECT_EQ(f.snow.Flakes()[0].X, expect);
  }
  EXPECT_TRUE(kept);
  EXPECT_TRUE(sentBack);
}

TEST(Snow, FlakesBelowTheBottomReenterAbove) {
  TSnowFixture f;
  f.snow.UseTimer = false;
  f.One(40, 145, 8);  // 145 + 8 > 149
  f.snow.RenderSnow();
  EXPECT_EQ(f.snow.Flakes()[0].X, 40);
  EXPECT_LE(f.snow.Flakes()[0].Y, 0);
  EXPECT_GT(f.snow.Flakes()[0].Y, -100);
}

TEST(Snow, LargeFlakesAreTheCentreAndTwoBallsOverIt) {
  // From the drawing rules: the centre pixel at the centre alpha, then a ball of radius
  // s div 2 at the edge alpha and one of radius s div 2 - 1 at the centre alpha over it,
  // each ball row i (and -i) reaching Round(sqrt(r^2 - i^2)) to both sides. Alphas are
  // Round(value x Opacity x 10 / 100): centre 250 - (S - s) x 60, edge 180 - (S - s) x 60.
  struct Case {
    int S, size, opacity;
  } cases[] = {{8, 8, 10}, {8, 7, 10}, {8, 6, 10}, {8, 5, 10}, {5, 5, 8}, {7, 6, 8}, {8, 6, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("S " + std::to_string(c.S) + ", size " + std::to_string(c.size) + ", opacity " +
                 std::to_string(c.opacity));
    const auto alpha = [&](int value) {
      return static_cast<uint32_t>(std::nearbyint(value * c.opacity * 10 / 100.0)) & 0xFFu;
    };
    const uint32_t ac = alpha(250 - (c.S - c.size) * 60), ae = alpha(180 - (c.S - c.size) * 60);
    const auto inBall = [](int r, int dx, int dy) {
      return std::abs(dy) <= r && std::abs(dx) <= std::nearbyint(std::sqrt(double(r * r - dy * dy)));
    };
    TSnowFixture f(40, 40);
    f.snow.SnowSize = c.S;
    f.snow.Opacity = c.opacity;
    f.snow.DrawFlake(20, 20, c.size);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        uint32_t expect = 0;
        if (x == 20 && y == 20) expect = Over(expect, ac);
        if (inBall(c.size / 2, x - 20, y - 20)) expect = Over(expect, ae);
        if (inBall(c.size / 2 - 1, x - 20, y - 20)) expect = Over(expect, ac);
        ASSERT_EQ(f.Grey(x, y), expect) << x << "," << y;
      }
  }
  // The figures worked by hand over black, Opacity 10, S 8: centre 130, then 60, then
  // 130 gives 208 for size 6; 190, 120, 190 gives 246 for size 7.
  for (const auto& [size, centre] : {std::pair{6, 208u}, std::pair{7, 246u}}) {
    TSnowFixture f(40, 40);
    f.snow.DrawFlake(20, 20, size);
    EXPECT_EQ(f.Grey(20, 20), centre) << "size " << size;
  }
}

// A large flake is drawn row by row in one pass; it must give the bytes of its three
// parts drawn one after the other (centre, outer ball, inner ball) over any picture, for
// every size, at the edges, and past the sizes the row table holds.
TEST(Snow, LargeFlakesEqualTheirPartsDrawnInTurn) {
  constexpr int W = 48, H = 40;
  for (int size = 5; size <= 2 * TSnow::kSpanRadius + 4; ++size)
    for (const auto& [x, y] : {std::pair{20, 18}, std::pair{1, 2}, std::pair{W - 2, H - 1}, std::pair{-3, 10}}) {
      SCOPED_TRACE("size " + std::to_string(size) + " at " + std::to_string(x) + "," + std::to_string(y));
      TSnowFixture f(W, H), ref(W, H);
      const uint32_t seed = static_cast<uint32_t>(size * 977 + x + 64);
      for (TBitmap32* b : {&f.bmp, &ref.bmp}) {
        uint32_t s = seed;  // unsigned: the generator wraps by design
        for (int i = 0; i < W * H; ++i) b->Bits()[i] = s = s * 1103515245u + 12345u;
      }
      f.snow.SnowSize = ref.snow.SnowSize = size + 1;
      f.snow.Opacity = ref.snow.Opacity = 7;
      f.snow.DrawFlake(x, y, size);
      const auto alpha = [](int value) { return static_cast<uint32_t>(std::nearbyint(value * 7 * 10 / 100.0)) & 0xFFu; };
      const TColor32 ac = 0x00FFFFFFu | alpha(250 - 60) << 24, ae = 0x00FFFFFFu | alpha(180 - 60) << 24;
      if (static_cast<unsigned>(x) < W && static_cast<unsigned>(y) < H) {
        TColor32& d = ref.bmp.ScanLine(y)[x];
        d = BlendOver(ac, d);
      }
      ref.snow.DrawBall(x, y, size / 2, ae);
      ref.snow.DrawBall(x, y, size / 2 - 1, ac);
      for (int i = 0; i < W * H; ++i) ASSERT_EQ(f.bmp.Bits()[i], ref.bmp.Bits()[i]) << i % W << "," << i / W;
    }
}

TEST(Snow, SmallFlakesArePixelPatterns) {
  // Largest size 4, opacity 10: centre alpha 250 - (4 - s) x 60.
  using P = std::pair<int, int>;
  struct Case {
    int size;
    std::map<P, uint32_t> alpha;  // offset from the centre -> alpha
  } cases[] = {
      {1, {{{0, 0}, 70}}},
      {2, {{{0, 0}, 130}, {{1, 0}, 80}, {{0, 1}, 80}}},
      {3, {{{0, 0}, 190}, {{-1, 0}, 200}, {{1, 0}, 200}, {{0, -1}, 200}, {{0, 1}, 200},
           {{-1, -1}, 60}, {{1, -1}, 60}, {{-1, 1}, 60}, {{1, 1}, 60}}},
      {4, {{{-1, 0}, 250}, {{-1, 1}, 250}, {{0, -1}, 250}, {{0, 0}, 250}, {{0, 1}, 250}, {{0, 2}, 250},
           {{1, -1}, 250}, {{1, 0}, 250}, {{1, 1}, 250}, {{1, 2}, 250}, {{2, 0}, 250}, {{2, 1}, 250}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    TSnowFixture f(12, 12);
    f.snow.SnowSize = 4;
    f.snow.DrawFlake(5, 5, c.size);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        auto it = c.alpha.find({x - 5, y - 5});
        ASSERT_EQ(f.Grey(x, y), it == c.alpha.end() ? 0u : Over(0, it->second)) << x << "," << y;
      }
  }
}

TEST(Snow, OpacityScalesEveryAlpha) {
  struct Case {
    int opacity;
    uint32_t centre;  // size 2 at largest size 2: value 250
  } cases[] = {{10, 250}, {5, 125}, {0, 0}, {12, 250}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    TSnowFixture f(8, 8);
    f.snow.SnowSize = 2;
    f.snow.Opacity = c.opacity;
    f.snow.DrawFlake(3, 3, 2);
    EXPECT_EQ(f.Grey(3, 3), Over(0, c.centre));
  }
}

// The box reported for a flake holds every pixel the flake draws, for every size a flake
// takes under every largest size (down to the paused and rising ones), and a small flake's
// box is no more than its 4 x 4 block.
TEST(Snow, AFlakesBoxHoldsEveryPixelItDraws) {
  for (int S = 1; S <= 8; ++S)
    for (int size = -1; size <= S; ++size) {
      SCOPED_TRACE("largest size " + std::to_string(S) + ", size " + std::to_string(size));
      TSnowFixture f(40, 40);
      f.snow.SnowSize = S;
      f.bmp.Clear(0xFF000000);
      f.snow.DrawFlake(20, 20, size);
      const TRect box = TSnow::FlakeBox(20, 20, size);
      int drawn = 0, outside = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
          if (f.bmp.Pixel(x, y) == 0xFF000000) continue;
          ++drawn;
          outside += x < box.Left || x >= box.Right || y < box.Top || y >= box.Bottom;
        }
      EXPECT_GT(drawn, 0);
      EXPECT_EQ(outside, 0);
      if (size <= 4) {
        EXPECT_EQ(box.Right - box.Left, 4);
        EXPECT_EQ(box.Bottom - box.Top, 4);
      }
    }
}

TEST(Snow, FlakesAreClippedAtTheEdges) {
  TSnowFixture f(10, 10);
  for (int x : {-3, 0, 9, 12})
    for (int y : {-3, 0, 9, 12}) f.snow.DrawFlake(x, y, 8);
  EXPECT_GT(f.Grey(0, 0), 0u);
  EXPECT_GT(f.Grey(9, 9), 0u);
  EXPECT_EQ(f.Grey(5, 5), 0u);
}

TEST(Snow, CountIsCappedAndSeamlessMakesGroups) {
  struct Case {
    int32_t asked, kept;
  } cases[] = {{1001, 1000}, {1000, 1000}, {7, 7}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    TSnowFixture f(30, 30);
    f.snow.SetSnowCount(c.asked);
    f.snow.Init();
    EXPECT_EQ(f.snow.Flakes().size(), static_cast<size_t>(c.kept));
  }
  // Seamless: sizes by width, a third of the height apart, falling DirY per frame.
  struct Seam {
    int W;
    std::vector<int> sizes;  // of groups 0, 1, 2
    double perSize2;         // DirY of a size-2 flake, in step units
  } seams[] = {{100, {2, 2, 2}, 1.0}, {150, {2, 3, 2}, 1.0}, {300, {2, 3, 4}, 0.5}};
  for (const Seam& s : seams) {
    SCOPED_TRACE("W " + std::to_string(s.W));
    TSnowFixture f(s.W, 72);
    f.snow.SeamlessMode = true;
    f.snow.SetSnowCount(10);
    f.snow.Init();
    EXPECT_EQ(f.snow.SnowCount(), 9);
    ASSERT_EQ(f.snow.Flakes().size(), 9u);
    const double step = 24.0 / 36;
    for (int j = 0; j < 3; ++j) {
      const TSnowRec* g = &f.snow.Flakes()[static_cast<size_t>(3 * j)];
      const int k = s.sizes[static_cast<size_t>(j)];
      for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(g[m].Distance, k);
        EXPECT_EQ(g[m].X, std::nearbyint(s.W * j / 3.0));
        EXPECT_EQ(g[m].Y, g[0].Y + 24 * m);
        EXPECT_DOUBLE_EQ(g[m].DirY, (k == 2 ? 1 : k == 3 ? 2 : 4) * step * s.perSize2);
      }
    }
  }
}
