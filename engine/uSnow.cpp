#include "engine/uSnow.h"

#include <algorithm>
#include <cmath>

#include "core/uDraw32.h"
#include "core/uMath.h"
#include "core/uRandom.h"
#include "engine/uWeatherStep.h"

namespace lumi {
namespace {

constexpr TColor32 kWhite = 0x00FFFFFFu;

}  // namespace

void TSnow::Init() {
  const int W = FBitmap->Width(), H = FBitmap->Height();
  const int S = MaxSize();
  if (!SeamlessMode) {
    FSnow.assign(static_cast<size_t>(FSnowCount), TSnowRec{});
    for (TSnowRec& f : FSnow) {
      f.X = Random(W);
      f.Y = Random(H);
      f.DirX = 1 - Random(3);
      f.Distance = S - Random(3);
      f.DirY = 1 + Random(4);
    }
    return;
  }
  // Groups of three flakes a third of the height apart, each falling a whole number of
  // thirds in FrameCount frames, so that the picture repeats after FrameCount frames.
  SeamlessGroups(FSnow, FSnowCount, W, H, FrameCount, [W](int j, double step, TSnowRec& s) {
    const int k = W <= 100 ? 2 : W < 200 ? 2 + j % 2 : 2 + j % 3;
    const int f = k == 2 ? 1 : k == 3 ? 2 : 4;
    s.DirY = W >= 200 ? f * step / 2 : f * step;
    s.Distance = k;
  });
}

double TSnow::StepSize() const { return WeatherStepSize(RenderTime, Speed, MasterSpeed, UseTimer, 70.0); }

void TSnow::RenderSnow() {
  Step();
  DrawSnow();
}

void TSnow::Step() {
  const double step = StepSize();
  const int W = FBitmap->Width(), H = FBitmap->Height();
  const int S = MaxSize();
  // Sizes wander within S-2..S. A flake of size 0 pauses and one below 0 rises until its
  // size wanders back; only where the whole range lies at or below 0 would every flake
  // stay away for good, and there all sizes are 1.
  const int lowest = SnowSize < 1 ? 1 : S - 2;
  for (TSnowRec& f : FSnow) {
    if (!SeamlessMode) {
      f.Y += f.Distance * step;
      f.X += f.DirX * step;
      if (Random(20) == 0) f.Distance += Random(3) - 1;
    } else {
      f.Y += f.DirY;
    }
    WrapSideways(f.X, W, 0, 50);
    if (!SeamlessMode && f.Distance < lowest) f.Distance = lowest;
    if (f.Distance > S) f.Distance = S;
    ReenterAbove(f.Y, H - 1, SeamlessMode);
  }
  FSpots.resize(FSnow.size());
  for (size_t i = 0; i < FSnow.size(); ++i) FSpots[i] = {Round(FSnow[i].X), Round(FSnow[i].Y), FSnow[i].Distance};
}

TRect TSnow::FlakeBox(int px, int py, int s) {
  const int before = s > 4 ? s / 2 : 1, after = s > 4 ? s / 2 : 2;
  return TRect{px - before, py - before, px + after + 1, py + after + 1};
}

void TSnow::FlakeBoxes(std::vector<TRect>& rects) const {
  for (const TSpot& f : FSpots) rects.push_back(FlakeBox(f.X, f.Y, f.S));
}

void TSnow::DrawSnow() {
  // The flakes land all over a frame far larger than the caches: the rows of a flake a
  // few places ahead are asked for while this one is drawn, so that the misses overlap.
  constexpr size_t kAhead = 6;
  for (size_t i = 0; i < FSpots.size(); ++i) {
    if (i + kAhead < FSpots.size()) Prefetch(FSpots[i + kAhead]);
    DrawFlake(FSpots[i].X, FSpots[i].Y, FSpots[i].S);
  }
}

void TSnow::Prefetch(const TSpot& f) const {
  const TBitmap32& b = *FBitmap;
  const int r = std::max(f.S / 2, 1);
  const int y0 = std::max(f.Y - r, 0), y1 = std::min(f.Y + r, b.Height() - 1);
  const int x0 = std::clamp(f.X - r, 0, b.Width() - 1), x1 = std::clamp(f.X + r, 0, b.Width() - 1);
  for (int y = y0; y <= y1; ++y) {
    __builtin_prefetch(b.ScanLine(y) + x0, 1);
    __builtin_prefetch(b.ScanLine(y) + x1, 1);
  }
}

void TSnow::DrawFlake(int px, int py, int s) {
  TBitmap32& b = *FBitmap;
  const int S = MaxSize();
  // Round(value * Opacity * 10 / 100), kept to its low eight bits.
  const int op = std::clamp(Opacity, 0, 10);
  auto alpha = [op](int value) { return static_cast<uint32_t>(Round(value * op * 10 / 100.0)) & 0xFFu; };
  const TColor32 ac = WithAlpha(kWhite, alpha(250 - (S - s) * 60));
  const TColor32 ae = WithAlpha(kWhite, alpha(180 - (S - s) * 60));
  if (s > 4 && s / 2 <= kSpanRadius) {
    DrawBallPair(px, py, s / 2, ae, ac);
    return;
  }
  // The centre for every size; a large flake's balls then go over it.
  BlendPixel(b, px, py, ac);
  if (s > 4) {
    DrawBall(px, py, s / 2, ae);
    DrawBall(px, py, s / 2 - 1, ac);
  } else if (s == 2) {
    const TColor32 c = WithAlpha(kWhite, alpha(80));
    BlendPixel(b, px + 1, py, c);
    BlendPixel(b, px, py + 1, c);
  } else if (s == 3) {
    const TColor32 side = WithAlpha(kWhite, alpha(200)), diag = WithAlpha(kWhite, alpha(60));
    BlendPixel(b, px - 1, py, side);
    BlendPixel(b, px, py - 1, side);
    BlendPixel(b, px + 1, py, side);
    BlendPixel(b, px, py + 1, side);
    BlendPixel(b, px - 1, py - 1, diag);
    BlendPixel(b, px + 1, py - 1, diag);
    BlendPixel(b, px - 1, py + 1, diag);
    BlendPixel(b, px + 1, py + 1, diag);
  } else if (s == 4) {
    // With the centre: the 4 x 4 block from (px-1, py-1) without its corners.
    static constexpr int kBlock[11][2] = {{-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {0, 2}, {1, -1},
                                          {1, 0},  {1, 1},  {1, 2},  {2, 0}, {2, 1}};
    for (const auto& o : kBlock) BlendPixel(b, px + o[0], py + o[1], ac);
  }
}

namespace {

// Half the width of row i of a ball of radius r, for every r up to TSnow::kSpanRadius.
struct TBallSpans {
  int8_t Half[TSnow::kSpanRadius + 1][TSnow::kSpanRadius + 1] = {};
  TBallSpans() {
    for (int r = 0; r <= TSnow::kSpanRadius; ++r)
      for (int i = 0; i <= r; ++i)
        Half[r][i] = static_cast<int8_t>(Round(std::sqrt(static_cast<double>(r) * r - static_cast<double>(i) * i)));
  }
};
const TBallSpans kBallSpans;

inline void BlendSpan(TColor32* row, int x1, int x2, int w, TColor32 c) {
  x1 = std::max(x1, 0);
  x2 = std::min(x2, w - 1);
  for (int x = x1; x <= x2; ++x) row[x] = BlendOver(c, row[x]);
}

}  // namespace

// The centre in ac, the ball of radius r in ae and the one of radius r - 1 in ac, row by
// row: every pixel is blended with the same colours in the same order as drawing the
// three one after the other, and each row is visited once.
void TSnow::DrawBallPair(int px, int py, int r, TColor32 ae, TColor32 ac) {
  TBitmap32& b = *FBitmap;
  const int W = b.Width();
  const int y0 = std::max(py - r, 0), y1 = std::min(py + r, b.Height() - 1);
  const int8_t* outer = kBallSpans.Half[r];
  const int8_t* inner = kBallSpans.Half[r - 1];
  for (int y = y0; y <= y1; ++y) {
    TColor32* row = b.ScanLine(y);
    const int i = std::abs(y - py);
    if (i == 0 && static_cast<unsigned>(px) < static_cast<unsigned>(W)) row[px] = BlendOver(ac, row[px]);
    BlendSpan(row, px - outer[i], px + outer[i], W, ae);
    if (i <= r - 1) BlendSpan(row, px - inner[i], px + inner[i], W, ac);
  }
}

void TSnow::DrawBall(int px, int py, int radius, TColor32 Col) {
  for (int i = 0; i <= radius; ++i) {
    const int a = Round(std::sqrt(static_cast<double>(radius) * radius - static_cast<double>(i) * i));
    BlendHLine(*FBitmap, px - a, px + a, py + i, Col);
    if (i > 0) BlendHLine(*FBitmap, px - a, px + a, py - i, Col);
  }
}

}  // namespace lumi
