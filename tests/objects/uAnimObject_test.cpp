// Object motion: the display cycle with its fades, the counters and motion rules, facing
// and the start positions, stepped directly on a fake clock with a seeded generator; and
// the motion thread's play, stop and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "objects/uObjectThread.h"
#include "objects/uTextObject.h"
#include "support/uTestTime.h"

using namespace lumi;

namespace {

constexpr uint32_t kT0 = 100000;  // the fake tick at Play

class TMotionProbe : public TAnimObject {
public:
  TMotionProbe() {
    SetData("");  // every stored value at its description default
    SetThreaded(false);
    SetDisplayRect({0, 0, 800, 600});
    SetImgWidth(800);
    SetImgHeight(600);
  }
  std::string ObjType() const override { return "PROBE"; }  // common keys only
  void SetObjSize(int32_t w, int32_t h) {
    FObjWidth = w;
    FObjHeight = h;
  }
  double XCtr() const { return XBounceCtr; }
  int32_t XDir() const { return XBounceDir; }
  int32_t HDir() const { return FHDir; }
  int64_t Steps() const { return FCounter.load(std::memory_order_relaxed); }
  void SetSteps(int64_t n) { FCounter.store(n, std::memory_order_relaxed); }
  TRect Bounds() const { return FBoundRect; }
};

class MotionTest : public ::testing::Test {
protected:
  test::TFixedTime FTime{{.Tick = kT0, .Randomize = 1234}};
  // Steps the object every `every` ms until `untilMs` after Play.
  static void RunTo(TAnimObject& o, uint32_t untilMs, uint32_t every = 5) {
    while (GetTickCount() - kT0 + every <= untilMs) {
      AdvanceFakeTick(every);
      o.Animate();
    }
  }
};

// ------------------------------------------------------------ display cycle

TEST_F(MotionTest, AppearanceAfterDisplaySec) {
  struct Case {
    int32_t displaySec;
    uint32_t atMs;
    bool visible;
  } cases[] = {
      {0, 0, true}, {0, 500, true}, {3, 0, false}, {3, 2995, false}, {3, 3000, true}, {3, 4000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("DisplaySec " + std::to_string(c.displaySec) + " at " + std::to_string(c.atMs) + " ms");
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetDisplaySec(c.displaySec);
    o.Play();
    RunTo(o, c.atMs);
    EXPECT_EQ(o.Visible(), c.visible);
  }
}

TEST_F(MotionTest, TimedCycleShowsHidesAndShowsAgain) {
  struct Case {
    bool redisplay;
    uint32_t atMs;
    bool visible;
  } cases[] = {
      {true, 100, true},    {true, 4900, true},   {true, 5100, false}, {true, 34900, false},
      {true, 35100, true},  {true, 39900, true},  {true, 40100, false}, {true, 69900, false},
      {true, 70100, true},  {false, 4900, true},  {false, 5100, false}, {false, 35100, false},
      {false, 80000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.redisplay ? "redisplay" : "once") + " at " + std::to_string(c.atMs) + " ms");
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetDisplayDurationType(ddSec);
    o.SetDisplayDurationSec(5);
    o.SetRedisplay(c.redisplay);
    o.SetRedisplayDelay(30);
    o.Play();
    RunTo(o, c.atMs, 100);
    EXPECT_EQ(o.Visible(), c.visible);
    if (!c.redisplay && c.atMs > 5000) {
      EXPECT_EQ(o.StartTick(), -1);
    }
  }
}

TEST_F(MotionTest, FadeAlphas) {
  struct Case {
    const char* name;
    int32_t opacity, durationSec;
    TEffect appear, disappear;
    uint32_t atMs;
    int32_t alpha;
  } cases[] = {
      {"appear, at the appearance", 10, 60, eFade, eNone, 0, 0},
      {"appear, 1 s in", 10, 60, eFade, eNone, 1000, 128},
      {"appear, at its end", 10, 60, eFade, eNone, 2000, 255},
      {"appear, after it", 10, 60, eFade, eNone, 5000, 255},
      {"appear at Opacity 5 ends at its Init alpha", 5, 60, eFade, eNone, 2000, 128},
      {"appear at Opacity 5, after it", 5, 60, eFade, eNone, 3000, 128},
      {"both apply: the appear fade wins", 10, 3, eFade, eFade, 1200, 153},
      {"only the disappear fade", 10, 3, eFade, eFade, 2500, 64},
      {"disappear alone", 10, 3, eNone, eFade, 2000, 128},
      {"no fade", 10, 3, eNone, eNone, 2000, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetOpacity(c.opacity);
    o.SetMasterAlpha(TAnimObject::OpacityToAlpha(c.opacity));
    o.SetDisplayDurationType(ddSec);
    o.SetDisplayDurationSec(c.durationSec);
    o.SetAppearEffect(c.appear);
    o.SetDisappearEffect(c.disappear);
    o.Play();
    if (c.atMs == 0) o.Animate();
    RunTo(o, c.atMs);
    EXPECT_EQ(o.MasterAlpha(), c.alpha);
  }
}

// Left open by the rules, decided here: fades of no length act at once, an alpha never
// leaves 0..255, and an object shown again after a disappear fade gets its Init alpha.
TEST_F(MotionTest, FadeEdgeCases) {
  {
    SCOPED_TRACE("appear fade of 0 s shows at once");
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetAppearEffect(eFade);
    o.SetAppearEffectDur(0);
    o.SetMasterAlpha(7);
    o.Play();
    RunTo(o, 5);
    EXPECT_EQ(o.MasterAlpha(), 255);
  }
  {
    SCOPED_TRACE("disappear fade of 0 s hides at once; shown again at full alpha");
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetDisplayDurationType(ddSec);
    o.SetDisplayDurationSec(2);
    o.SetDisappearEffect(eFade);
    o.SetDisappearEffectDur(0);
    o.SetRedisplayDelay(1);
    o.Play();
    RunTo(o, 1995);
    EXPECT_EQ(o.MasterAlpha(), 255);
    RunTo(o, 2000);
    EXPECT_FALSE(o.Visible());
    EXPECT_EQ(o.MasterAlpha(), 0);
    RunTo(o, 3000);
    EXPECT_TRUE(o.Visible());
    EXPECT_EQ(o.MasterAlpha(), 255);
  }
  {
    SCOPED_TRACE("a step late after the end never leaves the range");
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetOpacity(7);
    o.SetDisplayDurationType(ddSec);
    o.SetDisplayDurationSec(4);
    o.SetDisappearEffect(eFade);
    o.SetRedisplayDelay(2);
    o.Play();
    RunTo(o, 3900);
    RunTo(o, 4700, 800);  // one step 700 ms after the end
    EXPECT_FALSE(o.Visible());
    EXPECT_GE(o.MasterAlpha(), 0);
    EXPECT_LE(o.MasterAlpha(), 255);
    RunTo(o, 7000, 100);
    EXPECT_TRUE(o.Visible());
    EXPECT_EQ(o.MasterAlpha(), TAnimObject::OpacityToAlpha(7));
  }
}

TEST_F(MotionTest, OffscreenNeverHidesRulesThatCannotLeave) {
  for (TMotion m : {mStill, mEllipse, mRandom, mDiagonal}) {
    SCOPED_TRACE("motion " + std::to_string(m));
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetImgWidth(40);
    o.SetImgHeight(30);
    o.SetDisplayRect({0, 0, 40, 30});
    o.SetObjSize(10, 10);
    o.SetRestrictArea(false);
    o.SetPosLeft(0);
    o.SetPosTop(0);
    o.SetMotion(m);
    o.SetMotionSpeed(100);
    o.SetDisplayDurationType(ddOffscreen);
    o.Play();
    for (int i = 0; i < 20000 && o.Visible(); ++i) {
      AdvanceFakeTick(5);
      o.Animate();
    }
    EXPECT_TRUE(o.Visible());
    EXPECT_FALSE(o.OffScreen());
  }
}

TEST_F(MotionTest, BounceLeavesOnlyOverAnEnabledEdge) {
  struct Case {
    const char* edges;
    bool leaves;
  } cases[] = {{"L", true}, {"TBR", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edges);
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetImgHeight(1000);
    o.SetDisplayRect({0, 0, 800, 1000});
    o.SetObjSize(40, 40);
    o.SetRestrictArea(false);  // left bound -20
    o.SetMotion(mBounce);
    o.SetInitialDir(dTopLeft);
    o.SetPosLeft(10);
    o.SetPosTop(500);
    o.SetOffScreenOpt(OffScreenOptFromText(c.edges));
    o.SetDisplayDurationType(ddOffscreen);
    o.Play();
    ASSERT_EQ(o.BoundRect().Left, -20);
    int steps = 0;
    while (o.XCtr() > -20 && steps < 100000) {
      AdvanceFakeTick(5);
      o.Animate();
      ++steps;
      if (o.XCtr() > -20) {
        ASSERT_FALSE(o.OffScreen()) << "step " << steps;
      }
    }
    // The step that reaches the left bound decides.
    EXPECT_EQ(o.OffScreen(), c.leaves);
    EXPECT_TRUE(o.Visible());
    EXPECT_EQ(o.XDir(), 1);  // turned back at the bound either way
    AdvanceFakeTick(5);
    o.Animate();
    EXPECT_EQ(o.Visible(), !c.leaves);
  }
}

TEST_F(MotionTest, HorizontalMoveTravelsOneWayAndWraps) {
  TMotionProbe o;
  o.SetObjSize(50, 50);
  o.SetMotion(mHMove);
  o.SetMotionSpeed(100);  // at most 10 design pixels a step
  o.SetInitialDir(dRight);
  o.SetPosLeft(400);
  o.Play();
  ASSERT_EQ(o.HDir(), 1);
  const int32_t leftEdge = o.BoundRect().Left - 25, rightEdge = o.BoundRect().Right - 25;
  int32_t prev = o.Left(), wraps = 0;
  for (int i = 0; i < 20000; ++i) {
    AdvanceFakeTick(5);
    o.Animate();
    const int32_t now = o.Left();
    if (now < prev) {
      // The only way back is the jump from the right bound to the left one.
      EXPECT_GE(prev, rightEdge - 11) << "step " << i;
      EXPECT_LE(now, leftEdge + 11) << "step " << i;
      ++wraps;
    }
    prev = now;
  }
  EXPECT_GE(wraps, 2);
}

TEST_F(MotionTest, FlipFollowsTheTravelAgainstTheFacing) {
  for (bool dirFlip : {true, false}) {
    SCOPED_TRACE(dirFlip ? "DirFlip" : "no DirFlip");
    TMotionProbe o;
    o.SetObjSize(20, 20);
    o.SetMotion(mHBounce);
    o.SetMotionSpeed(100);
    o.SetObjFacing(fcRight);
    o.SetDirFlip(dirFlip);
    o.Play();
    int32_t prev = o.Left();
    int decreasing = 0, increasing = 0;
    for (int i = 0; i < 40000; ++i) {
      AdvanceFakeTick(5);
      o.Animate();
      const int32_t now = o.Left();
      if (now < prev) {
        ++decreasing;
        EXPECT_EQ(o.Flip(), dirFlip) << "step " << i;
      } else if (now > prev) {
        ++increasing;
        EXPECT_FALSE(o.Flip()) << "step " << i;
      }
      prev = now;
    }
    EXPECT_GT(decreasing, 0);
    EXPECT_GT(increasing, 0);
  }
}

TEST_F(MotionTest, EllipseStartsBelowTheCentreAndTurnsOnceIn3600Steps) {
  TMotionProbe o;
  o.SetObjSize(100, 100);
  o.SetMotion(mEllipse);
  o.Play();  // bounds 50..750 x 50..550: centre (400, 300), radii 300 and 200
  std::vector<std::pair<double, double>> at;
  for (int i = 1; i <= 3600; ++i) {
    AdvanceFakeTick(5);
    o.Animate();
    if (i == 1 || i == 900 || i == 3600) at.emplace_back(o.DblLeft(), o.DblTop());
  }
  // FCounter is 1 at the first step's move.
  EXPECT_NEAR(at[0].first, 400 - 300 * std::sin(M_PI / 1800), 1e-9);
  EXPECT_NEAR(at[0].second, 300 + 200 * std::cos(M_PI / 1800), 1e-9);
  EXPECT_NEAR(at[1].first, 100, 1e-9);  // a quarter turn: the left end
  EXPECT_NEAR(at[1].second, 300, 1e-9);
  EXPECT_NEAR(at[2].first, 400, 1e-9);
  EXPECT_NEAR(at[2].second, 500, 1e-9);
}

// About 124 days of 5 ms steps pass 2^31: the ellipse turns on as before instead of
// jumping when the count would overflow.
TEST_F(MotionTest, TheStepCountOutlastsTwoBillionSteps) {
  TMotionProbe o;
  o.SetObjSize(100, 100);
  o.SetMotion(mEllipse);
  o.Play();
  const int64_t start = int64_t{INT32_MAX} - 1;
  o.SetSteps(start);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    AdvanceFakeTick(5);
    o.Animate();
    EXPECT_EQ(o.Steps(), start + i);
    const double a = -static_cast<double>(start + i) * M_PI / 180.0 * o.Speed() / 1000.0;
    EXPECT_NEAR(o.DblLeft(), 400 + 300 * std::sin(a), 1e-6);
    EXPECT_NEAR(o.DblTop(), 300 + 200 * std::cos(a), 1e-6);
  }
}

// Stored values at the ends of their range: speeds, sizes and areas saturate instead of
// wrapping around (undefined, and a jump to the other end of the picture on x86).
TEST_F(MotionTest, ExtremeStoredValuesSaturate) {
  struct Case {
    const char* name;
    int32_t motionSpeed, widthSize;
    TRect area;
    bool restrict;
    int32_t speed;
    TRect bounds;
  } cases[] = {
      {"plain", 10, 100, {0, 0, 800, 600}, false, 100, {-50, -50, 850, 650}},
      {"highest speed", INT32_MAX, 100, {0, 0, 800, 600}, false, INT32_MAX, {-50, -50, 850, 650}},
      {"lowest speed", INT32_MIN, 100, {0, 0, 800, 600}, false, INT32_MIN, {-50, -50, 850, 650}},
      {"huge width size", 10, INT32_MAX, {0, 0, 800, 600}, true, 100, {50, 50, 800 - 1073741824, 550}},
      {"area at the ends", 10, INT32_MAX, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false, 100,
       {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {"area at the ends, kept inside", 10, 100, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true, 100,
       {INT32_MIN + 50, INT32_MIN + 50, INT32_MAX - 50, INT32_MAX - 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMotionProbe o;
    o.SetObjSize(100, 100);
    o.SetMotionSpeed(c.motionSpeed);
    o.SetWidthSize(c.widthSize);
    o.SetHeightSize(100);
    o.SetMotionAreaType(maCustom);
    o.SetMoveAreaRect(c.area);
    o.SetRestrictArea(c.restrict);
    o.SetMotion(mEllipse);
    o.Play();
    EXPECT_EQ(o.Speed(), c.speed);
    EXPECT_EQ(o.Bounds(), c.bounds);
    for (int i = 0; i < 4; ++i) {
      AdvanceFakeTick(5);
      o.Animate();
      EXPECT_TRUE(std::isfinite(o.DblLeft()) && std::isfinite(o.DblTop()));
    }
  }
}

// ------------------------------------------------------------ start positions

TEST_F(MotionTest, StartPositionRules) {
  struct Case {
    const char* name;
    int32_t objW;  // 100: bounds 50..750; 0: bounds 0..800
    TPosition type;
    int32_t expected;
  } cases[] = {
      {"custom keeps the stored value", 100, poCustom, 123},
      {"min", 100, poMin, 50},
      {"max", 100, poMax, 750},
      {"centre", 100, poCenter, 400},
      {"unknown rule keeps the stored value", 100, static_cast<TPosition>(9), 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMotionProbe o;
    o.SetObjSize(c.objW, c.objW);
    o.SetPosLeft(123);
    o.SetPosLeftType(c.type);
    o.Init();
    EXPECT_EQ(o.PosLeft(), c.expected);
    EXPECT_EQ(o.DblLeft(), c.expected);
  }
}

TEST_F(MotionTest, RandomStartPositionsFollowTheDraws) {
  bool inside = false, outside = false;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SetRandomizeOverride(seed);
    // Init draws Random(300), Random(1000), Random(1000), then the position.
    RandSeed(seed);
    Random(300);
    Random(1000);
    Random(1000);
    const int32_t v = Random(800);
    TMotionProbe o;  // object size 0: bounds 0..800
    o.SetPosLeftType(poRandomOutside);
    o.Init();
    if (v < 400) {
      EXPECT_EQ(o.PosLeft(), -v);
      inside = true;
    } else {
      EXPECT_EQ(o.PosLeft(), 1600 - v);
      EXPECT_GE(o.PosLeft(), 801);
      outside = true;
    }
  }
  EXPECT_TRUE(inside && outside);
  TMotionProbe same;
  same.SetImgWidth(100);
  same.SetObjSize(100, 100);  // bounds 50..50
  same.SetPosLeftType(poRandom);
  same.Init();
  EXPECT_EQ(same.PosLeft(), 50);
}

TEST_F(MotionTest, ZeroDesignSizeScalesByOne) {
  TMotionProbe o;
  o.SetImgWidth(0);
  o.SetImgHeight(0);
  o.SetPosLeft(30);
  o.SetPosTop(40);
  o.Init();
  EXPECT_EQ(o.WidthScale(), 1.0);
  EXPECT_EQ(o.HeightScale(), 1.0);
  EXPECT_EQ(o.Left(), 30);
  EXPECT_EQ(o.Top(), 40);
}

// ------------------------------------------------------------ the thread

// A thread makes the steps on the 5 ms grid since its last one, at most kMaxCatchUp.
TEST(MotionThread, StepsOwedOnWaking) {
  constexpr int64_t kStep = TObjectThread::kStepNs;
  struct Case {
    const char* name;
    int64_t last, now, owed, lastAfter;
  } cases[] = {
      {"before the next grid point", 10 * kStep, 11 * kStep - 1, 0, 10 * kStep},
      {"on the next grid point", 10 * kStep, 11 * kStep, 1, 11 * kStep},
      {"a frame later: 6 steps", 10 * kStep, 16 * kStep + 3, 6, 16 * kStep},
      {"a long stall is not made up", 10 * kStep, 500 * kStep, TObjectThread::kMaxCatchUp, 500 * kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t last = c.last;
    EXPECT_EQ(TObjectThread::StepsOwed(c.now, last), c.owed);
    EXPECT_EQ(last, c.lastAfter);
  }
}

TEST(MotionThread, PlayStepsStopPausesAndDestroyJoins) {
  SetRandomizeOverride(5);
  {
    auto o = std::make_unique<TMotionProbe>();
    o->SetThreaded(true);
    o->SetMotion(mRandom);
    o->Play();
    EXPECT_TRUE(o->MoveThreadRunning());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (o->Steps() < 3 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(o->Steps(), 3);
    o->Stop();
    EXPECT_FALSE(o->MoveThreadRunning());
    const int32_t steps = o->Steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(o->Steps(), steps);
    o->Play();  // Init starts counting again
    while (o->Steps() < 2 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(o->Steps(), 2);
    // Destroyed while playing: the thread ends and is joined.
  }
  {
    TAnimObjects list;
    for (int i = 0; i < 20; ++i) {
      auto o = std::make_unique<TMotionProbe>();
      o->SetThreaded(true);
      o->SetMotion(mAimless);
      list.Add(std::move(o));
    }
    for (int i = 0; i < list.Count(); ++i) list.Objects(i)->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    list.Clear();
  }
  SetRandomizeOverride(std::nullopt);
}

TEST_F(MotionTest, AListSteppedByItsCallerRunsNoThread) {
  TAnimObjects list;
  list.SetThreaded(false);
  auto o = std::make_unique<TMotionProbe>();
  o->SetThreaded(true);
  TMotionProbe* p = o.get();
  list.Add(std::move(o));
  EXPECT_FALSE(p->Threaded());
  p->SetMotion(mRandom);
  p->Play();
  EXPECT_EQ(p->Steps(), 0);
  for (int i = 0; i < 7; ++i) list.Step();
  EXPECT_EQ(p->Steps(), 7);
  p->Stop();
  list.Step();
  EXPECT_EQ(p->Steps(), 7);
}

// ------------------------------------------------------------ first frame and restarts

TEST_F(MotionTest, AnObjectFadingInIsAtTheFadesFirstAlphaBeforeAnyStep) {
  // The renderer may draw a frame before the first step: Play alone must leave the alpha
  // the fade starts from.
  struct Case {
    const char* name;
    TEffect appear;
    int32_t durationSec, displaySec;
    int32_t alpha;
  } cases[] = {
      {"fade of 2 s starts at 0", eFade, 2, 0, 0},
      {"fade that starts later also starts at 0", eFade, 2, 3, 0},
      {"fade of no length shows at once", eFade, 0, 0, 255},
      {"no fade keeps the Init alpha", eNone, 2, 0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFakeTick(kT0);
    TMotionProbe o;
    o.SetAppearEffect(c.appear);
    o.SetAppearEffectDur(c.durationSec);
    o.SetDisplaySec(c.displaySec);
    o.SetMasterAlpha(77);
    o.Play();
    EXPECT_EQ(o.MasterAlpha(), c.alpha);
  }
  // A caption's Init sets CurrOpacity 255 first; the fade still starts at 0.
  TTextObject t;
  t.SetData("");
  t.SetThreaded(false);
  t.SetAppearEffect(eFade);
  t.SetAppearEffectDur(2);
  t.Play();
  EXPECT_TRUE(t.Visible());
  EXPECT_EQ(t.CurrOpacity(), 0);
}

TEST_F(MotionTest, ShownAgainAnObjectIsNeverVisibleAboveItsFadesAlpha) {
  // Shown and hidden again on every step (no duration, no redisplay delay), fading in over
  // a minute on a clock that stands still: its alpha is the fade's first, 0. A watcher
  // reads it as the renderer does while the object's own thread steps it for a second.
  TMotionProbe o;
  o.SetThreaded(true);
  o.SetDisplayDurationType(ddSec);
  o.SetDisplayDurationSec(0);
  o.SetRedisplay(true);
  o.SetRedisplayDelay(0);
  o.SetAppearEffect(eFade);
  o.SetAppearEffectDur(60);
  o.Play();
  int32_t worst = 0;
  int64_t shown = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    TObjectThread::FrameShown();
    for (int i = 0; i < 20000; ++i)
      if (o.Visible()) {
        ++shown;
        worst = std::max(worst, o.MasterAlpha());
      }
  }
  o.Stop();
  EXPECT_EQ(worst, 0) << "seen visible " << shown << " times";
}

TEST(MotionThread, AStopDuringACatchUpEndsItAfterTheStepUnderWay) {
  // A thread that woke late owes several steps; a Stop that comes during the third one
  // lets that one finish and starts no other.
  std::atomic<bool> running{true};
  int made = 0;
  const int64_t n = TObjectThread::MakeSteps(TObjectThread::kMaxCatchUp, running, [&] {
    if (++made == 3) running = false;
  });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(TObjectThread::MakeSteps(5, running, [&] { ++made; }), 0);
  running = true;
  EXPECT_EQ(TObjectThread::MakeSteps(5, running, [&] { ++made; }), 5);
}

TEST_F(MotionTest, PlayTakesTheFrameItPlaysIn) {
  // Restarted in a frame of another size while its thread steps: the new rectangle and
  // design size are the ones its bounds and scales follow.
  TMotionProbe o;
  o.SetThreaded(true);
  o.SetMotion(mBounce);
  o.SetObjSize(20, 10);
  o.Play({0, 0, 800, 600}, 800, 600);
  EXPECT_DOUBLE_EQ(o.WidthScale(), 1.0);
  o.Play({0, 0, 200, 300}, 400, 100);
  EXPECT_DOUBLE_EQ(o.WidthScale(), 0.5);
  EXPECT_DOUBLE_EQ(o.HeightScale(), 3.0);
  EXPECT_EQ(o.BoundRect().Right, 400 - 10);  // kept inside the design picture
  EXPECT_EQ(o.BoundRect().Bottom, 100 - 5);
  EXPECT_EQ(o.DisplayRect().Right, 200);
  o.Stop();
}

}  // namespace
