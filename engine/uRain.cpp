#include "engine/uRain.h"

#include <algorithm>

#include "core/uDraw32.h"
#include "core/uMath.h"
#include "core/uRandom.h"
#include "engine/uWeatherStep.h"

namespace lumi {
namespace {

// Round(value * opacity * 10 / 100), kept to its low eight bits.
uint32_t ScaledAlpha(int32_t value, int32_t opacity) {
  return static_cast<uint32_t>(Round(value * std::clamp(opacity, 0, 10) * 10 / 100.0)) & 0xFFu;
}

}  // namespace

uint32_t RainTailAlpha(int32_t distance, int32_t opacity) {
  return ScaledAlpha(150 - 20 * (5 - distance), opacity);
}

uint32_t RainHeadAlpha(int32_t distance, int32_t opacity) {
  return ScaledAlpha(255 - 20 * (5 - distance), opacity);
}

void TRain::Init() {
  const int W = FBitmap->Width(), H = FBitmap->Height();
  if (!SeamlessMode) {
    FRain.assign(static_cast<size_t>(FRainCount), TRainRec{});
    for (TRainRec& d : FRain) {
      d.X = Random(W);
      d.Y = Random(H);
      d.Distance = 2 + Random(3);
      d.Length = 1 + Random(4);
      d.DirX = 1 - Random(3);
      d.DirY = 1 + Random(4);
    }
    return;
  }
  // Groups of three drops a third of the height apart, each falling a whole number of
  // thirds in FrameCount frames, so that the picture repeats after FrameCount frames.
  SeamlessGroups(FRain, FRainCount, W, H, FrameCount, [](int j, double step, TRainRec& d) {
    d.Length = 1 + Random(4);
    d.Distance = 2 + j % 3;
    const int f = d.Distance == 2 ? 1 : d.Distance == 3 ? 2 : 4;
    d.DirY = f * step * 2;
  });
}

double TRain::StepSize() const { return WeatherStepSize(RenderTime, Speed, MasterSpeed, UseTimer, 50.0); }

void TRain::RenderRain() {
  Step();
  DrawRain();
}

void TRain::Step() {
  const double step = StepSize();
  const double drift = CosDeg(Direction);
  const int W = FBitmap->Width(), H = FBitmap->Height();
  for (TRainRec& d : FRain) {
    if (!SeamlessMode) {
      const double oldY = d.Y;
      d.Y += d.Distance * step * 3;
      d.X += drift * (d.Y - oldY);
    } else {
      d.Y += d.DirY;
    }
    // A streak may hang 20 pixels past either side before it comes round.
    WrapSideways(d.X, W, 20, 100);
    d.Distance = std::clamp(d.Distance, 2, 4);
    ReenterAbove(d.Y, H, SeamlessMode);
  }
}

TRain::TStreak TRain::Streak(const TRainRec& d, double drift) const {
  const int dist = std::clamp(d.Distance, 2, 4);
  TStreak s;
  s.X1 = Round(d.X);
  s.Y1 = Round(d.Y);
  s.Y2 = Round(dist * d.Length * (MasterLength / 10.0) + s.Y1);
  s.X2 = SeamlessMode ? s.X1 : Round(drift * (static_cast<double>(s.Y2) - s.Y1) + s.X1);
  // The split three quarters down: the products in integers, the division in floating point.
  s.Xm = Round(s.X1 + static_cast<double>((int64_t{s.X2} - s.X1) * 6) / 8);
  s.Ym = Round(s.Y1 + static_cast<double>((int64_t{s.Y2} - s.Y1) * 6) / 8);
  return s;
}

void TRain::StreakBounds(std::vector<TRect>& rects) const {
  const double drift = CosDeg(Direction);
  // A line's pixel pairs reach one pixel past its lower minor coordinate; one more on
  // every side keeps the box safe, and 64 bits keep it from wrapping near the int limits.
  auto box = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  for (const TRainRec& d : FRain) {
    const TStreak s = Streak(d, drift);
    rects.push_back(TRect{box(int64_t{std::min({s.X1, s.Xm, s.X2})} - 1), box(int64_t{std::min({s.Y1, s.Ym, s.Y2})} - 1),
                          box(int64_t{std::max({s.X1, s.Xm, s.X2})} + 2), box(int64_t{std::max({s.Y1, s.Ym, s.Y2})} + 2)});
  }
}

void TRain::DrawRain() {
  const double drift = CosDeg(Direction);
  for (const TRainRec& d : FRain) {
    const int dist = std::clamp(d.Distance, 2, 4);
    const uint32_t g = static_cast<uint32_t>(55 / (5 - dist) + 200);
    const TStreak s = Streak(d, drift);
    const TColor32 grey = g * 0x010101u;
    LineAA(*FBitmap, s.X1, s.Y1, s.Xm, s.Ym, WithAlpha(grey, RainTailAlpha(dist, Opacity)));
    LineAA(*FBitmap, s.Xm, s.Ym, s.X2, s.Y2, WithAlpha(grey, RainHeadAlpha(dist, Opacity)));
  }
}

}  // namespace lumi
