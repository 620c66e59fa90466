// Rain and snow through the engine: which effect plays, the values it is handed every
// frame, and where it sits among the overlays.
#include "engine/uWeatherOverlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/uLocalTime.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "project/uZQProject.h"
#include "support/uTestScene.h"
#include "support/uTestTime.h"

using namespace lumi;

namespace {

constexpr TColor32 kGround = 0xFF203040u;

// A dry picture of one colour, so that everything the overlays draw shows.
struct TWeatherScene : test::TTestScene {
  TWeatherScene(int w, int h, int type, int count) : TTestScene(w, h, kGround) {
    TWeatherParam& wp = project.Weather();
    wp.SetWeatherType(type);
    wp.SetParam1(count);
    wp.SetParam2(10);
    wp.SetParam3(type == 1 ? 12 : 60);
    wp.SetParam4(15);
    wp.SetParam5(10);
  }
  void Start(bool clock = false) {
    engine.UseTimer = true;
    engine.ShowClock = clock;
    engine.Clock().SetPosition(cpBottomRight);
    engine.SetProject(&project);
    engine.InitRender();
    engine.SetWeatherActive(project.Weather().WeatherType() == 1 || project.Weather().WeatherType() == 2);
  }
  int Changed() {
    const TBitmap32& f = engine.GetRenderResult();
    int n = 0;
    for (int i = 0; i < f.Width() * f.Height(); ++i) n += (f.Bits()[i] & 0xFFFFFF) != (kGround & 0xFFFFFF);
    return n;
  }
};

class WeatherOverlayTest : public ::testing::Test {
protected:
  test::TFixedTime FTime{{.Tick = 5000, .Randomize = 3}};
};

}  // namespace

TEST_F(WeatherOverlayTest, TheProjectsWeatherPlaysWithItsValues) {
  struct Case {
    int type;
    bool rain, snow;
  } cases[] = {{1, false, true}, {2, true, false}, {3, false, false}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("WeatherType " + std::to_string(c.type));
    TWeatherScene s(160, 120, c.type, 300);
    s.Start();
    ASSERT_EQ(s.engine.Rain() != nullptr, c.rain);
    ASSERT_EQ(s.engine.Snow() != nullptr, c.snow);
    AdvanceFakeTick(40);
    s.engine.RenderNext();
    if (TRain* r = s.engine.Rain()) {
      EXPECT_EQ(r->Drops().size(), 300u);
      EXPECT_EQ(r->RenderTime, 40);
      EXPECT_EQ(r->Direction, 120);  // 180 - Param3
      EXPECT_EQ(r->MasterLength, 15);
      EXPECT_EQ(r->Opacity, 10);
      EXPECT_EQ(r->Speed, 10);
      EXPECT_EQ(r->MasterSpeed, 100);
    }
    if (TSnow* sn = s.engine.Snow()) {
      EXPECT_EQ(sn->Flakes().size(), 300u);
      EXPECT_EQ(sn->SnowSize, 8);  // Param3 12, at most 8
      EXPECT_EQ(sn->RenderTime, 40);
    }
    // Weather draws over the composed frame only; the water frame stays as it was.
    EXPECT_EQ(s.Changed() > 0, c.rain || c.snow);
    for (int i = 0; i < 160 * 120; ++i) ASSERT_EQ(s.engine.Result().Bits()[i], kGround);
  }
}

// Weather values at the ends of their range play without overflowing (undefined, and
// fatal to the sanitizer build): the rain's direction stays a small angle.
TEST_F(WeatherOverlayTest, ExtremeWeatherValuesPlay) {
  for (const int type : {1, 2})
    for (const int32_t v : {INT32_MIN, INT32_MIN + 1, -1, INT32_MAX}) {
      SCOPED_TRACE(std::to_string(type) + " with " + std::to_string(v));
      TWeatherScene s(64, 48, type, 20);
      TWeatherParam& wp = s.project.Weather();
      wp.SetParam2(v);
      wp.SetParam3(v);
      wp.SetParam4(v);
      wp.SetParam5(v);
      s.Start();
      for (int k = 0; k < 3; ++k) {
        AdvanceFakeTick(40);
        s.engine.RenderNext();
      }
      if (TRain* r = s.engine.Rain()) {
        EXPECT_GE(r->Direction, -180);
        EXPECT_LE(r->Direction, 540);
      }
    }
}

TEST_F(WeatherOverlayTest, RefreshTakesTheNewCountAndMasterSpeedReachesTheEffect) {
  TWeatherScene s(100, 80, 2, 50);
  s.Start();
  s.project.Weather().SetParam1(1200);
  s.engine.RefreshWeather();
  EXPECT_EQ(s.engine.Rain()->Drops().size(), 1000u);
  s.engine.SetMasterSpeed(250);
  EXPECT_EQ(s.engine.Rain()->MasterSpeed, 250);
  s.engine.SetWeatherActive(false);
  EXPECT_EQ(s.engine.Rain(), nullptr);
}

TEST_F(WeatherOverlayTest, TheClockIsDrawnOverTheWeather) {
  // Dense rain over a small picture crosses the clock's centre in most frames; the cap
  // keeps its exact colours in every one, so the clock comes after the rain.
  SetFixedLocalTime(TTimeOfDay{4, 20, 0});
  TWeatherScene s(240, 160, 2, 1000);
  s.project.Weather().SetParam3(90);
  s.Start(true);
  const int cx = 240 - 30 - 10 + 15, cy = 160 - 30 - 10 + 15;  // a 30-pixel clock, bottom right
  int rainInClock = 0;
  for (int frame = 0; frame < 20; ++frame) {
    AdvanceFakeTick(32);
    s.engine.RenderNext();
    const TBitmap32& f = s.engine.GetRenderResult();
    ASSERT_EQ(f.Pixel(cx, cy) & 0xFFFFFF, 0xFFFFFFu) << "frame " << frame;
    ASSERT_EQ(f.Pixel(cx - 4, cy) & 0xFFFFFF, 0x707070u) << "frame " << frame;
    for (int y = cy - 12; y < cy + 12; ++y)
      rainInClock += (f.Pixel(cx - 12, y) & 0xFFFFFF) != (kGround & 0xFFFFFF);
  }
  EXPECT_GT(rainInClock, 0);  // the rain does fall behind the clock
}

// The engine saves and restores only what Damage names, reported before Draw, so a pixel
// drawn outside it would stay behind as a trail: every pixel a frame of weather changes
// lies in a rectangle it reports, for streaks of every slant and length (long, reversed,
// straight down in seamless mode) and flakes of every size, at the edges of the frame too.
TEST_F(WeatherOverlayTest, DamageHoldsEveryPixelTheWeatherDraws) {
  struct Case {
    int type, p3, p4;
    bool seamless;
  } cases[] = {{2, 60, 15, false}, {2, 90, 40, false}, {2, 0, 10, false},   {2, 180, 10, false},
               {2, 135, -30, false}, {2, 45, 120, true}, {1, 8, 0, false},  {1, 5, 0, true},
               {1, 3, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", p3 " + std::to_string(c.p3) + ", p4 " + std::to_string(c.p4));
    TProject project;
    TWeatherParam& wp = project.Weather();
    wp.SetWeatherType(c.type);
    wp.SetParam1(400);
    wp.SetParam2(12);
    wp.SetParam3(c.p3);
    wp.SetParam4(c.p4);
    wp.SetParam5(10);
    constexpr int W = 90, H = 70;
    TBitmap32 frame(W, H);
    TWeatherOverlay o;
    o.Start(true, &wp, frame);
    TOverlayInputs in;
    in.Project = &project;
    in.WeatherActive = true;
    in.SeamlessMode = c.seamless;
    for (int k = 0; k < 8; ++k) {
      frame.Clear(kGround);
      o.Prepare(in, 40);
      std::vector<TRect> rects;
      o.Damage(rects);
      o.Draw(frame, in);
      int outside = 0, drawn = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          if (frame.Pixel(x, y) == kGround) continue;
          ++drawn;
          bool hit = false;
          for (const TRect& r : rects) hit = hit || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
          outside += !hit;
        }
      EXPECT_GT(drawn, 0);
      EXPECT_EQ(outside, 0) << "frame " << k;
    }
  }
}
