#include "engine/uAnimEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/uEngineSpeed.h"
#include "core/uLocalTime.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uObjectOverlay.h"
#include "objects/uAnimObject.h"
#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"
#include "support/uTestScene.h"
#include "support/uTestTime.h"

using namespace lumi;

namespace {

constexpr TColor32 kBlue = 0x000000FF, kMagenta = 0x00FF00FF, kRed = 0x00FF0000, kYellow = 0x00FFFF00,
                   kGreen = 0x0000FF00, kCyan = 0x0000FFFF, kDry = 0;
constexpr TColor32 kPalette[7] = {kDry, kBlue, kMagenta, kRed, kYellow, kGreen, kCyan};
constexpr TColor32 kSentinel = 0xDEADBEEF;

// Picture pixel values that tell their position: 0xYYXX plus a marker byte.
TColor32 Pix(int x, int y) { return 0xAB000000u | (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>(x); }

struct TFixture {
  TProject project;
  TFixture(int w, int h) { test::MakeDryProject(project, w, h, Pix); }
  void FillMask(int x0, int y0, int x1, int y1, TColor32 c) {  // [x0, x1) x [y0, y1)
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) project.Mask().SetPixel(x, y, c);
  }
  // Water of set 0 from row top down, waving up and down with amplitude amp.
  void Lake(int top, int amp) {
    FillMask(0, top, project.Image().Width(), project.Image().Height(), kBlue);
    TWaveParam& p = project.WaveParam(0);
    p.SetAmp(amp);
    p.SetFreq(25);
    p.SetSpeed(40);
    p.SetVertical(true);
    p.SetDirection(1);
  }
};

// A picture with its own alpha, opaque in a disc and transparent around it, wandering.
class TRoundPicture : public TImgObject {
public:
  TRoundPicture(int size, int32_t drawnPercent) {
    SetData("");
    FBmp.SetSize(size, size);
    FFlipBmp.SetSize(size, size);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool in = std::hypot(x + 0.5 - r, y + 0.5 - r) < r;
        FBmp.SetPixel(x, y, in ? 0xC0F0E0D0u : 0x00FFFFFFu);
        FPngAlpha.push_back(in ? 0xC0 : 0);
      }
    FFlipAlpha = FPngAlpha;  // symmetric
    FindAlphaSpans();
    FObjWidth = FObjHeight = size;
    FTransparentType = ttGif;
    FPngImg = FPngHasAlpha = true;
    FWidthSize = FHeightSize = drawnPercent;
    FMotion = mAimless;
    FMotionSpeed = 5;
  }
  void Init() override { TAnimObject::Init(); }
};

class EngineTest : public ::testing::Test {
protected:
  test::TFixedTime FTime{{.Tick = 1000, .Randomize = 7}};
};

// Runs InitRender, then paints Result with a sentinel so that the next frame shows which
// pixels it writes.
void StartWithSentinel(TAnimEngine& e, TProject& p) {
  e.UseTimer = false;
  e.SetProject(&p);
  e.InitRender();
  e.Result().Clear(kSentinel);
}

// ---------------------------------------------------------------------------------
// A slow reference written straight from the rules, pixel by pixel, with no tables.

int RefMaskIndex(TColor32 c) {
  for (int i = 1; i <= 6; ++i)
    if (kPalette[i] == c) return i;
  return 0;
}

struct TRefWater {
  int W = 0, H = 0;
  std::vector<TColor32> src, out;
  std::vector<int> area;  // -1 dry, else wave set
  int S[8], E[8];
  int32_t C[8] = {};
  std::vector<int> rnd[8];
  std::vector<TWaveParamRec> sets;
  double cosT[361];

  static int Rem(const TWaveParamRec& r) { return r.FRemainder > 0 ? r.FRemainder : 360; }

  void Init(TProject& p, uint32_t seed) {
    W = p.Image().Width();
    H = p.Image().Height();
    for (int i = 0; i <= 360; ++i) cosT[i] = std::cos(i * M_PI / 180.0);
    sets.clear();
    for (int i = 0; i < 8; ++i) sets.push_back(p.WaveParam(i).WaveParamRec);
    area.assign(static_cast<size_t>(W * H), -1);
    for (int i = 0; i < 8; ++i) {
      S[i] = 50000;
      E[i] = 0;
      C[i] = 0;
    }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int a = RefMaskIndex(p.Mask().Pixel(x, y));
        area[static_cast<size_t>(y * W + x)] = a - 1;
        if (a > 0) {
          S[a - 1] = std::min(S[a - 1], y);
          E[a - 1] = std::max(E[a - 1], y);
        }
      }
    src.assign(p.Image().Bits(), p.Image().Bits() + W * H);
    int top[7] = {-1, -1, -1, -1, -1, -1, -1};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int a = area[static_cast<size_t>(y * W + x)] + 1;
        if (a == 0 || !sets[static_cast<size_t>(a - 1)].FMirror) continue;
        if (top[a] == -1) top[a] = y;
        int s = 2 * top[a] - y - 1;
        if (s >= 0) src[static_cast<size_t>(y * W + x)] = p.Image().Pixel(x, s);
      }
    RandSeed(seed);
    for (int k = 0; k < 8; ++k) {
      rnd[k].assign(static_cast<size_t>(W), 0);
      for (int x = 0; x < W; ++x) rnd[k][static_cast<size_t>(x)] = Random(std::max(0, sets[static_cast<size_t>(k)].FDistortion));
    }
    out.assign(p.Image().Bits(), p.Image().Bits() + W * H);
  }

  static int Clamp(long long v, int hi) { return static_cast<int>(v < 0 ? 0 : (v > hi ? hi : v)); }

  void Frame(bool timed, uint32_t elapsed, int master) {
    double A[8], q[8], aStep[8] = {}, qStep[8] = {};
    int dy[8] = {}, dx[8] = {};
    for (int i = 0; i < 8; ++i) {
      const auto& r = sets[static_cast<size_t>(i)];
      A[i] = r.FAmp;
      q[i] = r.FFreq / (360.0 / Rem(r));
      if (r.FPerspective) {
        A[i] = 0;
        if (S[i] != E[i]) {
          aStep[i] = static_cast<double>(r.FAmp) / (E[i] - S[i]);
          qStep[i] = q[i] / (E[i] - S[i]);
        } else {
          aStep[i] = r.FAmp;
          qStep[i] = q[i];
        }
      }
    }
    for (int y = 0; y < H; ++y) {
      for (int i = 0; i < 8; ++i) {
        if (y < S[i] || y > E[i]) continue;
        const auto& r = sets[static_cast<size_t>(i)];
        if (r.FPerspective) {
          A[i] += aStep[i];
          q[i] -= 0.8 * qStep[i];
        }
        long long p = static_cast<long long>(std::nearbyint((H - y) * q[i] * 360 / H + C[i]));
        dy[i] = static_cast<int>(std::nearbyint(cosT[std::llabs((p % Rem(r)) % 360)] * A[i]));
        dx[i] = static_cast<int>(std::nearbyint(cosT[std::llabs(p % 360)] * A[i]));
      }
      for (int x = 0; x < W; ++x) {
        int k = area[static_cast<size_t>(y * W + x)];
        if (k < 0) continue;
        const auto& P = sets[static_cast<size_t>(k)];
        int r = rnd[k][static_cast<size_t>(x)];
        int D = P.FDirection < 2 ? r : 0;
        long long srcY;
        if (P.FVertical) {
          if (P.FDirection >= 2 && P.FDirection <= 5) {
            int u = (P.FDirection == 3 || P.FDirection == 4) ? x : W - 1 - x;
            long long pc = static_cast<long long>(std::nearbyint(u * q[k] / 2 * (H - y / 2.0) / H + C[k]));
            dy[k] = static_cast<int>(std::nearbyint(cosT[std::llabs((pc % Rem(P)) % 360)] * A[k]));
          }
          srcY = static_cast<long long>(y) - D + dy[k];
        } else {
          srcY = y - r;
        }
        int sy = Clamp(srcY, H - 1);
        int dstY = Clamp(y - D, H - 1);
        int sx = P.FHorizontal ? Clamp(static_cast<long long>(x) - dx[k], W - 1) : x;
        if (area[static_cast<size_t>(dstY * W + sx)] == k && area[static_cast<size_t>(sy * W + sx)] == k)
          out[static_cast<size_t>(dstY * W + x)] = src[static_cast<size_t>(sy * W + sx)];
      }
    }
    for (int i = 0; i < 8; ++i) {
      const auto& r = sets[static_cast<size_t>(i)];
      double d = timed ? static_cast<int32_t>(static_cast<uint32_t>(r.FSpeed) * elapsed) / 50.0 * (master / 100.0)
                       : r.FSpeed * (master / 100.0);
      int32_t delta = static_cast<int32_t>(std::nearbyint(d));
      bool down = r.FDirection == 0 || r.FDirection == 4 || r.FDirection == 5;
      C[i] = static_cast<int32_t>(static_cast<uint32_t>(C[i]) + (down ? 0u - static_cast<uint32_t>(delta) : static_cast<uint32_t>(delta)));
    }
  }
};

// Random scene: blocks of palette colours, some noise, an alpha-marked blue, random sets.
void RandomScene(TFixture& f, std::mt19937& g, bool columnDirections) {
  const int W = f.project.Image().Width(), H = f.project.Image().Height();
  auto R = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.project.Image().SetPixel(x, y, static_cast<TColor32>(g()));
  f.FillMask(0, 0, W, H, kDry);
  for (int b = 0; b < 5; ++b) {
    int x0 = R(0, W - 1), y0 = R(0, H - 1);
    f.FillMask(x0, y0, std::min(W, x0 + R(1, W)), std::min(H, y0 + R(1, H)), kPalette[R(1, 6)]);
  }
  for (int n = 0; n < W * H / 10; ++n) {
    TColor32 c = R(0, 9) == 0 ? 0x010000FFu : kPalette[R(0, 6)];
    f.project.Mask().SetPixel(R(0, W - 1), R(0, H - 1), c);
  }
  const int remainders[] = {360, 180, 100, 45, 1, 0, -7, 500, 720};
  for (int i = 0; i < 8; ++i) {
    TWaveParam& p = f.project.WaveParam(i);
    p.SetAmp(R(-12, 30));
    p.SetFreq(R(-5, 40));
    p.SetSpeed(R(-25, 40));
    p.SetDirection(columnDirections ? R(2, 5) : R(-1, 7));
    p.SetHorizontal(R(0, 1));
    p.SetVertical(R(0, 3) != 0);
    p.SetPerspective(R(0, 1));
    p.SetRemainder(remainders[R(0, 8)]);
    p.SetDistortion(R(-3, 6));
    p.SetMirror(R(0, 3) == 0);
  }
}

}  // namespace

namespace {
std::string KernelName(TVectorKernels k) {
  return k == TVectorKernels::vkAvx512 ? "avx512" : (k == TVectorKernels::vkAvx2 ? "avx2" : "plain");
}
}  // namespace

// Every kernel; one the processor lacks is skipped rather than run as a lower one.
class EngineReferenceTest : public EngineTest, public ::testing::WithParamInterface<TVectorKernels> {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (GetParam() > ProcessorVectorKernels())
      GTEST_SKIP() << "this processor lacks the instructions of the " << KernelName(GetParam()) << " kernels";
    SetVectorKernels(GetParam());
  }
  void TearDown() override {
    SetVectorKernels(TVectorKernels::vkAvx512);
    EngineTest::TearDown();
  }
};
INSTANTIATE_TEST_SUITE_P(Kernels, EngineReferenceTest,
                         ::testing::Values(TVectorKernels::vkAvx512, TVectorKernels::vkAvx2, TVectorKernels::vkPlain),
                         [](const ::testing::TestParamInfo<TVectorKernels>& i) { return KernelName(i.param); });

TEST_P(EngineReferenceTest, MatchesSlowReferenceOnRandomScenes) {
  std::mt19937 g(12345);
  for (int trial = 0; trial < 200; ++trial) {
    const int W = std::uniform_int_distribution<int>(1, trial % 3 == 0 ? 120 : 40)(g),
              H = std::uniform_int_distribution<int>(1, 30)(g);
    const bool timed = trial % 2 == 0;
    const int master = trial % 3 == 0 ? 100 : 37 + trial;
    SCOPED_TRACE("trial " + std::to_string(trial) + " size " + std::to_string(W) + "x" + std::to_string(H));
    TFixture f(W, H);
    RandomScene(f, g, trial % 4 == 1);
    f.project.SetMasterSpeed(master);
    const uint32_t seed = 1000u + static_cast<uint32_t>(trial);
    SetRandomizeOverride(seed);
    SetFakeTick(5000);

    TAnimEngine e;
    e.UseTimer = timed;
    e.SetProject(&f.project);
    e.InitRender();

    TRefWater ref;
    ref.Init(f.project, seed);
    ref.Frame(timed, 0, master);  // the frame InitRender renders and discards
    ref.out.assign(f.project.Image().Bits(), f.project.Image().Bits() + W * H);
    ASSERT_EQ(std::vector<TColor32>(e.Result().Bits(), e.Result().Bits() + W * H), ref.out);

    for (int frame = 1; frame <= 6; ++frame) {
      const uint32_t step = static_cast<uint32_t>(17 * frame + trial);
      AdvanceFakeTick(step);
      e.RenderNext();
      ref.Frame(timed, step, master);
      for (int i = 0; i < 8; ++i) ASSERT_EQ(e.Counter(i), ref.C[i]) << "set " << i << " frame " << frame;
      ASSERT_EQ(std::vector<TColor32>(e.Result().Bits(), e.Result().Bits() + W * H), ref.out) << "frame " << frame;
    }
  }
}

// Column-following waves over wide areas, where the vector kernel copies blocks of
// columns from a few source rows: blocks that straddle the end of a mask run, areas one
// column wide, source rows clamped at the top and bottom, widths that are no multiple of
// eight, phases that cross zero or wrap past the remainder inside a block, and steep
// waves whose blocks meet many displacements.
TEST_P(EngineReferenceTest, ColumnWavesMatchSlowReferenceOnWideAreas) {
  enum TShape { shFull, shShore, shOneColumn, shHoles };
  struct TCase {
    int W, H;
    TShape shape;
    int amp, freq, speed, direction, remainder;
    bool horizontal, perspective;
  } cases[] = {
      {257, 20, shFull, 6, 17, 15, 2, 360, true, true},
      {203, 16, shShore, 9, 23, 11, 4, 360, true, false},
      {600, 12, shShore, 5, 10, 7, 3, 360, false, true},
      {17, 9, shFull, 25, 30, 9, 5, 360, true, false},   // sources clamped at both edges
      {9, 30, shOneColumn, 12, 40, 13, 3, 180, false, false},
      {130, 24, shHoles, 30, 8, 21, 4, 360, true, true},  // amplitude above the height
      {333, 14, shShore, 7, 40, 17, 5, 45, true, false},   // wraps past the remainder often
      {400, 10, shFull, 4, 40, 3, 2, 7, false, false},     // blocks of eight only
      {300, 18, shShore, 11, 300, 5, 3, 360, true, false}, // steep: many breakpoints per block
      {96, 11, shFull, 8, 12, 37, 4, 100, false, true},
      {64, 8, shHoles, 3, 2, 1, 5, 360, true, false},      // phase crossing zero slowly
      {250, 6, shOneColumn, 6, 17, 15, 2, 1, false, false},
      // Tall perspective areas: the amplitude grows so slowly down the rows that one
      // table of displacements serves many rows.
      {48, 700, shFull, 3, 17, 15, 2, 360, true, true},
      {40, 400, shShore, 2, 9, 5, 4, 90, false, true},
      {33, 500, shHoles, 5, 3, 8, 3, 360, true, true},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n++));
    TFixture f(c.W, c.H);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) f.project.Image().SetPixel(x, y, static_cast<TColor32>(x * 7919u + y * 104729u + 1u));
    f.FillMask(0, 0, c.W, c.H, kDry);
    switch (c.shape) {
      case shFull:
        f.FillMask(0, 0, c.W, c.H, kBlue);
        break;
      case shShore:  // a ragged boundary with a second area, and a dry bank on top
        for (int y = 1; y < c.H; ++y) {
          const int cut = (c.W / 3 + y * 37 % (c.W / 2 + 1)) % c.W;
          f.FillMask(0, y, cut, y + 1, kBlue);
          f.FillMask(cut, y, c.W, y + 1, kMagenta);
        }
        break;
      case shOneColumn:  // single columns of the set inside another area
        f.FillMask(0, 0, c.W, c.H, kRed);
        for (int x = 1; x < c.W; x += 5) f.FillMask(x, 0, x + 1, c.H, kBlue);
        break;
      case shHoles:
        f.FillMask(0, 0, c.W, c.H, kBlue);
        for (int y = 0; y < c.H; ++y)
          for (int x = (y * 13) % 37; x < c.W; x += 37) f.project.Mask().SetPixel(x, y, kDry);
        break;
    }
    for (int i = 0; i < 3; ++i) {
      TWaveParam& p = f.project.WaveParam(i);
      p.SetAmp(c.amp - i);
      p.SetFreq(c.freq + i);
      p.SetSpeed(c.speed);
      p.SetDirection(2 + (c.direction - 2 + i) % 4);
      p.SetRemainder(c.remainder);
      p.SetHorizontal(c.horizontal);
      p.SetVertical(true);
      p.SetPerspective(c.perspective);
    }
    const uint32_t seed = 77;
    SetRandomizeOverride(seed);
    TAnimEngine e;
    e.UseTimer = false;
    e.SetProject(&f.project);
    e.InitRender();
    TRefWater ref;
    ref.Init(f.project, seed);
    ref.Frame(false, 0, 100);
    ref.out.assign(f.project.Image().Bits(), f.project.Image().Bits() + c.W * c.H);
    for (int frame = 1; frame <= 12; ++frame) {
      if (frame == 7) {  // another amplitude: no table of the earlier frames may serve
        f.project.WaveParam(0).SetAmp(c.amp + 1);
        ref.sets[0].FAmp = c.amp + 1;
      }
      e.RenderNext();
      ref.Frame(false, 0, 100);
      ASSERT_EQ(std::vector<TColor32>(e.Result().Bits(), e.Result().Bits() + c.W * c.H), ref.out) << "frame " << frame;
    }
  }
}

TEST_F(EngineTest, MaskWithoutPaletteColoursLeavesThePicture) {
  TFixture f(5, 4);
  // Blue with a non-zero top byte and a near-blue are not water.
  f.FillMask(0, 0, 5, 2, 0xFF0000FFu);
  f.FillMask(0, 2, 5, 4, 0x000001FFu);
  for (int i = 0; i < 8; ++i) {
    f.project.WaveParam(i).SetAmp(5);
    f.project.WaveParam(i).SetFreq(3);
    f.project.WaveParam(i).SetVertical(true);
    f.project.WaveParam(i).SetHorizontal(true);
  }
  TAnimEngine e;
  e.SetProject(&f.project);
  e.InitRender();
  for (int n = 0; n < 3; ++n) {
    AdvanceFakeTick(40);
    e.RenderNext();
  }
  EXPECT_EQ(&e.GetRenderResult(), &e.Result());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(e.GetRenderResult().Pixel(x, y), Pix(x, y));
}

// Hand-worked single rows: each case names the row of Result after one frame.
TEST_F(EngineTest, HandWorkedRows) {
  struct Case {
    const char* name;
    int W, H, row;
    std::vector<TColor32> maskRow;  // mask of `row`; other rows dry
    TWaveParamRec set0, set1;
    std::vector<TColor32> expect;  // Result row after one frame; kSentinel = not written
  };
  auto S = [](int amp, int freq, bool hor, bool ver, bool persp) {
    TWaveParamRec r;
    r.FAmp = amp;
    r.FFreq = freq;
    r.FHorizontal = hor;
    r.FVertical = ver;
    r.FPerspective = persp;
    r.FRemainder = 360;
    r.FDirection = 1;
    return r;
  };
  const int r5 = 5;
  std::vector<Case> cases = {
      // One row high with Perspective: A = Amp = 10, q = 0.2 x 1, p = Round(5 x 0.2 x 360 / 10) = 36,
      // dx = Round(10 cos 36) = 8.
      {"one-row perspective", 12, 10, r5, std::vector<TColor32>(12, kBlue), S(10, 1, true, false, true), {},
       {Pix(0, 5), Pix(0, 5), Pix(0, 5), Pix(0, 5), Pix(0, 5), Pix(0, 5), Pix(0, 5), Pix(0, 5), Pix(0, 5),
        Pix(1, 5), Pix(2, 5), Pix(3, 5)}},
      // Without Perspective the same row moves by the full cosine of 180 = -10: the source is
      // 10 columns to the right, clamped to column 11.
      {"one-row flat", 12, 10, r5, std::vector<TColor32>(12, kBlue), S(10, 1, true, false, false), {},
       {Pix(10, 5), Pix(11, 5), Pix(11, 5), Pix(11, 5), Pix(11, 5), Pix(11, 5), Pix(11, 5), Pix(11, 5),
        Pix(11, 5), Pix(11, 5), Pix(11, 5), Pix(11, 5)}},
      // Freq 0: p = 0, dx = Amp = 5. Area 1 (blue, x 2..7) clamps into magenta at x 0: kept.
      // Area 2 (magenta, x 0..1) clamps into itself: written.
      {"left clamp, same area or not", 8, 1, 0, {kMagenta, kMagenta, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue},
       S(5, 0, true, false, false), S(5, 0, true, false, false),
       {Pix(0, 0), Pix(0, 0), kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, Pix(2, 0)}},
      {"left clamp, large amplitude", 6, 1, 0, std::vector<TColor32>(6, kBlue), S(1000, 0, true, false, false), {},
       std::vector<TColor32>(6, Pix(0, 0))},
      // Dry source columns are never sampled: x 3 would take column 1 (dry).
      {"shore stops sampling", 6, 1, 0, {kBlue, kDry, kBlue, kBlue, kBlue, kBlue}, S(2, 0, true, false, false), {},
       {Pix(0, 0), kSentinel, Pix(0, 0), kSentinel, Pix(2, 0), Pix(3, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFixture f(c.W, c.H);
    for (int x = 0; x < c.W; ++x) f.project.Mask().SetPixel(x, c.row, c.maskRow[static_cast<size_t>(x)]);
    f.project.WaveParam(0).WaveParamRec = c.set0;
    f.project.WaveParam(1).WaveParamRec = c.set1.FRemainder ? c.set1 : c.set0;
    TAnimEngine e;
    StartWithSentinel(e, f.project);
    // Counters start at 0 for this frame: Speed is 0 in every case.
    e.RenderNext();
    for (int x = 0; x < c.W; ++x) EXPECT_EQ(e.Result().Pixel(x, c.row), c.expect[static_cast<size_t>(x)]) << "x " << x;
  }
}

TEST_F(EngineTest, DistortionMovesDestinationRowsUp) {
  // Direction 0, Distortion 5, no wave: column x writes rows 0..H-1-r and leaves the
  // bottom r rows unwritten, r being that column's offset.
  const int W = 6, H = 8;
  TFixture f(W, H);
  f.FillMask(0, 0, W, H, kBlue);
  TWaveParam& p = f.project.WaveParam(0);
  p.SetDirection(0);
  p.SetDistortion(5);
  p.SetAmp(3);
  p.SetFreq(4);
  p.SetVertical(false);
  SetRandomizeOverride(99);
  TAnimEngine e;
  StartWithSentinel(e, f.project);
  e.RenderNext();
  // The offsets are the generator's first W draws of Random(5) after seeding.
  RandSeed(99);
  bool someMoved = false;
  for (int x = 0; x < W; ++x) {
    const int r = Random(5);
    someMoved = someMoved || r > 0;
    for (int y = 0; y < H; ++y) {
      SCOPED_TRACE("x " + std::to_string(x) + " y " + std::to_string(y) + " r " + std::to_string(r));
      EXPECT_EQ(e.Result().Pixel(x, y), y <= H - 1 - r ? Pix(x, y) : kSentinel);
    }
  }
  EXPECT_TRUE(someMoved);
}

TEST_F(EngineTest, NegativeCountersUseTheRemainderOfTheAbsoluteValue) {
  // Freq 0: the phase is the counter alone. After InitRender's frame the counter is
  // +-Speed; dy = Round(10 cos(|C rem Remainder|)).
  struct Case {
    int direction, speed, remainder, expectDy;
  };
  const Case cases[] = {
      {0, 130, 100, 9},  // C = -130: rem -30 -> 30 -> 8.66 (a floor modulo would give 70 -> 3)
      {1, 130, 100, 9},  // C = +130: 30
      {0, 70, 100, 3},   // C = -70: 70 -> 3.42 (floor modulo: 30 -> 9)
      {4, 70, 100, 3},   // 4 decreases too; the column phase with Freq 0 is the counter alone
      {0, 30, 360, 9},   // a full cosine is even: same either way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.direction) + " speed " + std::to_string(c.speed));
    const int W = 2, H = 14;
    TFixture f(W, H);
    f.FillMask(0, 0, W, H, kBlue);
    TWaveParam& p = f.project.WaveParam(0);
    p.SetDirection(c.direction);
    p.SetSpeed(c.speed);
    p.SetRemainder(c.remainder);
    p.SetAmp(10);
    p.SetFreq(0);
    p.SetVertical(true);
    TAnimEngine e;
    StartWithSentinel(e, f.project);
    EXPECT_EQ(e.Counter(0), c.direction == 0 || c.direction == 4 ? -c.speed : c.speed);
    e.RenderNext();
    for (int y = 0; y < H; ++y)
      EXPECT_EQ(e.Result().Pixel(1, y), Pix(1, std::min(H - 1, y + c.expectDy))) << "y " << y;
  }
}

TEST_F(EngineTest, MirrorReflectsAboutTheTopRow) {
  struct Case {
    const char* name;
    int top;
    std::vector<int> expectSourceRow;  // rows 0..5 of the frame
  };
  const Case cases[] = {
      {"top row 0: nothing to reflect", 0, {0, 1, 2, 3, 4, 5}},
      {"top row 2", 2, {0, 1, 1, 0, 4, 5}},
      {"top row 4", 4, {0, 1, 2, 3, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int W = 3, H = 6;
    TFixture f(W, H);
    f.FillMask(0, c.top, W, H, kRed);  // area 3, wave set 2
    f.project.WaveParam(2).SetMirror(true);
    f.project.WaveParam(2).SetVertical(true);  // Amp 0: no displacement
    TAnimEngine e;
    StartWithSentinel(e, f.project);
    e.RenderNext();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        EXPECT_EQ(e.Result().Pixel(x, y), y < c.top ? kSentinel : Pix(x, c.expectSourceRow[static_cast<size_t>(y)]))
            << x << "," << y;
  }
}

TEST_F(EngineTest, ColumnPhaseHandWorked) {
  // Direction 3, Freq 2 (q = 2), Amp 1, H = 2, row 0: pc = Round(u x 2 / 2 x 2 / 2) = u,
  // dy = Round(cos(u deg)) = 1 for u <= 60, 0 up to 120 ... The area spans both rows,
  // so row 0 takes row 1 where dy is 1 and itself where dy is 0.
  const int W = 130, H = 2;
  TFixture f(W, H);
  f.FillMask(0, 0, W, H, kBlue);
  TWaveParam& p = f.project.WaveParam(0);
  p.SetDirection(3);
  p.SetFreq(2);
  p.SetAmp(1);
  p.SetVertical(true);
  TAnimEngine e;
  StartWithSentinel(e, f.project);
  e.RenderNext();
  for (int x = 0; x < W; ++x) {
    const int dy = static_cast<int>(std::nearbyint(std::cos(x * M_PI / 180.0)));
    EXPECT_EQ(e.Result().Pixel(x, 0), Pix(x, dy > 0 ? 1 : 0)) << "x " << x;
  }
  // Direction 2 counts the column from the right edge.
  p.SetDirection(2);
  StartWithSentinel(e, f.project);
  e.RenderNext();
  for (int x = 0; x < W; ++x) {
    const int dy = static_cast<int>(std::nearbyint(std::cos((W - 1 - x) * M_PI / 180.0)));
    EXPECT_EQ(e.Result().Pixel(x, 0), Pix(x, dy > 0 ? 1 : 0)) << "x " << x;
  }
}

TEST_F(EngineTest, RenderResultWithAndWithoutOverlays) {
  struct TCountingObject : TAnimObject {
    int plays = 0, stops = 0;
    std::string ObjType() const override { return "IMG"; }
    void Play() override { ++plays; }
    void Stop() override { ++stops; }
  };
  enum Overlay { None, Clock, Rain, Snow, OtherWeather, Object };
  for (Overlay o : {None, Clock, Rain, Snow, OtherWeather, Object}) {
    SCOPED_TRACE("overlay " + std::to_string(o));
    TFixture f(4, 3);
    f.project.OrgWidth = 40;
    f.project.OrgHeight = 30;
    f.FillMask(0, 1, 4, 3, kBlue);
    TCountingObject* obj = nullptr;
    if (o == Rain || o == Snow || o == OtherWeather) {
      f.project.Weather().SetWeatherType(o == Rain ? 2 : o == Snow ? 1 : 3);
      f.project.Weather().SetParam1(5000);
    }
    if (o == Object) {
      auto u = std::make_unique<TCountingObject>();
      obj = u.get();
      f.project.Objects().Add(std::move(u));
    }
    TAnimEngine e;
    e.ShowClock = o == Clock;
    e.SetProject(&f.project);
    e.InitRender();
    e.SetWeatherActive(f.project.Weather().WeatherType() > 0);
    // The first frame shows the picture on dry land (row 0) where no rain or snow falls.
    if (o != Rain && o != Snow) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(e.GetRenderResult().Pixel(x, 0), Pix(x, 0)) << "x " << x;
    }
    if (o == None) {
      EXPECT_EQ(&e.GetRenderResult(), &e.Result());
      EXPECT_TRUE(e.ComposedFrame().Empty());
    } else {
      EXPECT_EQ(&e.GetRenderResult(), &e.ComposedFrame());
      EXPECT_EQ(e.ComposedFrame().Width(), 4);
      EXPECT_EQ(e.ComposedFrame().Height(), 3);
    }
    EXPECT_EQ(e.Rain() != nullptr, o == Rain);
    EXPECT_EQ(e.Snow() != nullptr, o == Snow);
    if (e.Rain()) {
      EXPECT_EQ(e.Rain()->RainCount(), 1000);
      EXPECT_EQ(e.Rain()->Bitmap(), &e.ComposedFrame());
    }
    if (e.Snow()) {
      EXPECT_EQ(e.Snow()->SnowCount(), 1000);
    }
    if (obj) {
      EXPECT_EQ(obj->plays, 1);
      EXPECT_EQ(obj->DisplayRect(), (TRect{0, 0, 4, 3}));
      EXPECT_EQ(obj->ImgWidth(), 40);
      EXPECT_EQ(obj->ImgHeight(), 30);
      const int stops = obj->stops;
      e.RenderStop();
      EXPECT_EQ(obj->stops, stops + 1);
    }
    if (o == Clock) {
      EXPECT_EQ(e.Clock().Transparency(), 180);
      EXPECT_EQ(e.Clock().Color(), 0xFFFFFFu);
      EXPECT_EQ(e.Clock().Width(), 0);  // Round(4 / 8) = Round(0.5) = 0
    }
    e.RenderNext();
    // Nothing shows: the weather has opacity 0 and the clock is too small to draw.
    EXPECT_EQ(std::vector<TColor32>(e.GetRenderResult().Bits(), e.GetRenderResult().Bits() + 12),
              std::vector<TColor32>(e.Result().Bits(), e.Result().Bits() + 12));
  }
}

TEST_F(EngineTest, CountersInTimedAndUntimedMode) {
  struct Case {
    bool timed;
    uint32_t stepMs;
    int speed, master, direction;
    int expectDelta;
  };
  const Case cases[] = {
      {true, 3000, 7, 150, 1, 630},     // a 3-second stall: 60 x 7 x 1.5 in one frame
      {true, 3000, 7, 150, 5, -630},
      {true, 32, 15, 100, 1, 10},       // 15 x 32 / 50 = 9.6
      {true, 25, 15, 100, 1, 8},        // 7.5: halves go to the even neighbour
      {false, 3000, 7, 150, 1, 10},     // untimed: Round(10.5) = 10
      {false, 3000, 9, 150, 4, -14},    // Round(13.5) = 14
      {true, 0, 20, 100, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.timed) + " " + std::to_string(c.stepMs) + " " + std::to_string(c.speed));
    TFixture f(3, 3);
    f.FillMask(0, 0, 3, 3, kBlue);
    f.project.WaveParam(0).SetSpeed(c.speed);
    f.project.WaveParam(0).SetDirection(c.direction);
    f.project.SetMasterSpeed(c.master);
    TAnimEngine e;
    e.UseTimer = c.timed;
    e.SetProject(&f.project);
    e.InitRender();
    const int before = e.Counter(0);
    AdvanceFakeTick(c.stepMs);
    e.RenderNext();
    EXPECT_EQ(e.Counter(0) - before, c.expectDelta);
  }
  // The tick counter wraps: a frame across the wrap still sees the short elapsed time.
  TFixture f(2, 2);
  f.project.WaveParam(0).SetSpeed(50);
  f.project.WaveParam(0).SetDirection(1);
  TAnimEngine e;
  SetFakeTick(0xFFFFFFF0u);
  e.SetProject(&f.project);
  e.InitRender();
  SetFakeTick(0x10u);
  e.RenderNext();
  EXPECT_EQ(e.Counter(0), 32);  // 50 x 32 / 50
}

// A stopped and continued process: a long pause advances the timed water by 10 ms only,
// a short one by the time that passed.
TEST_F(EngineTest, ResumeAfterPauseTreatsALongPauseAsAStall) {
  struct Case {
    uint32_t pauseMs;
    int expectDelta;  // speed 50, master 100: one degree a millisecond
  } cases[] = {{60000, 10}, {1001, 10}, {1000, 1000}, {400, 400}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pauseMs);
    TFixture f(2, 2);
    f.project.WaveParam(0).SetSpeed(50);
    f.project.WaveParam(0).SetDirection(1);
    TAnimEngine e;
    e.SetProject(&f.project);
    e.InitRender();
    const int before = e.Counter(0);
    AdvanceFakeTick(c.pauseMs);
    e.ResumeAfterPause();
    e.RenderNext();
    EXPECT_EQ(e.Counter(0) - before, c.expectDelta);
    // Frames after it run on real time again.
    AdvanceFakeTick(32);
    e.RenderNext();
    EXPECT_EQ(e.Counter(0) - before, c.expectDelta + 32);
  }
}

TEST_F(EngineTest, OutOfRangeWaveValuesPlaySafelyAndStayInTheProject) {
  // Remainder 0 plays as 360, a negative Distortion as 0: same frame as those values.
  auto render = [](int remainder, int distortion) {
    TFixture f(9, 7);
    f.FillMask(0, 2, 9, 7, kBlue);
    TWaveParam& p = f.project.WaveParam(0);
    p.SetAmp(3);
    p.SetFreq(5);
    p.SetSpeed(11);
    p.SetVertical(true);
    p.SetHorizontal(true);
    p.SetRemainder(remainder);
    p.SetDistortion(distortion);
    for (int i = 1; i < 8; ++i) f.project.WaveParam(i).SetRemainder(remainder);
    TAnimEngine e;
    e.UseTimer = false;
    e.SetProject(&f.project);
    e.InitRender();
    e.RenderNext();
    e.RenderNext();
    EXPECT_EQ(f.project.WaveParam(0).Remainder(), remainder);
    EXPECT_EQ(f.project.WaveParam(0).Distortion(), distortion);
    return std::vector<TColor32>(e.Result().Bits(), e.Result().Bits() + 63);
  };
  EXPECT_EQ(render(0, 0), render(360, 0));
  EXPECT_EQ(render(-20, 0), render(360, 0));
  EXPECT_EQ(render(360, -4), render(360, 0));
}

TEST_F(EngineTest, MaskOfAnotherSizeIsStretchedToThePicture) {
  TFixture f(8, 4);
  f.project.Mask().SetSize(2, 2);
  f.project.Mask().SetPixel(0, 0, kBlue);    // covers x 0..3, y 0..1
  f.project.Mask().SetPixel(1, 1, kGreen);   // covers x 4..7, y 2..3
  f.project.WaveParam(0).SetVertical(true);  // Amp 0: water pixels copy themselves
  f.project.WaveParam(4).SetVertical(true);
  TAnimEngine e;
  StartWithSentinel(e, f.project);
  e.RenderNext();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool water = (x < 4 && y < 2) || (x >= 4 && y >= 2);
      EXPECT_EQ(e.Result().Pixel(x, y), water ? Pix(x, y) : kSentinel) << x << "," << y;
    }
  EXPECT_EQ(f.project.Mask().Width(), 2);  // the project keeps its mask
}

TEST_F(EngineTest, TestSpeedKeepsItsWaveSetsAndRestoresTheMask) {
  TFixture f(6, 5);
  f.FillMask(1, 1, 3, 3, kYellow);
  TBitmap32 before;
  before.Assign(f.project.Mask());
  TAnimEngine e;
  e.SetProject(&f.project);
  e.InitRender();
  bench::EngineSpeedTest(e);
  EXPECT_EQ(std::vector<TColor32>(f.project.Mask().Bits(), f.project.Mask().Bits() + 30),
            std::vector<TColor32>(before.Bits(), before.Bits() + 30));
  for (int i = 0; i < 8; ++i) {
    const TWaveParam& p = f.project.WaveParam(i);
    EXPECT_TRUE(p.Vertical() && p.Perspective() && !p.Horizontal());
    EXPECT_EQ(p.Amp(), 10);
    EXPECT_EQ(p.Freq(), 10);
    EXPECT_EQ(p.Speed(), 10);
    EXPECT_EQ(p.Remainder(), 360);
    EXPECT_EQ(p.Direction(), 1);
  }
}

TEST_F(EngineTest, RefreshImageRestoresThePicture) {
  TFixture f(4, 4);
  f.FillMask(0, 2, 4, 4, kCyan);
  f.project.WaveParam(5).SetMirror(true);
  TAnimEngine e;
  StartWithSentinel(e, f.project);
  e.RefreshImage();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(e.Result().Pixel(x, y), Pix(x, y));
}

namespace {

// Whether (x, y) lies in one of rects.
bool Covered(const std::vector<TRect>& rects, int x, int y) {
  for (const TRect& r : rects)
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  return false;
}

// Frames are composed without a whole-frame copy: the composed frame keeps the last one
// and only the water rows and what the overlays covered are taken back from the water
// frame. Whatever the overlays (snow, the clock, a caption, switched on and off), every
// pixel that differs from the previous frame lies in ChangedRects (what the present
// pushes), and every frame equals the water frame with the overlays drawn over it once.
TEST_F(EngineTest, ComposedFramesChangeOnlyWhereTheyAreReported) {
  constexpr int W = 160, H = 120;
  TFixture f(W, H);
  f.FillMask(0, 70, W, H, kBlue);
  f.project.WaveParam(0).SetAmp(4);
  f.project.WaveParam(0).SetFreq(20);
  f.project.WaveParam(0).SetSpeed(30);
  f.project.WaveParam(0).SetVertical(true);
  f.project.WaveParam(0).SetDirection(1);
  f.project.Weather().SetWeatherType(1);
  f.project.Weather().SetParam1(200);
  f.project.Weather().SetParam2(20);
  f.project.Weather().SetParam3(6);
  f.project.Weather().SetParam5(9);
  auto caption = std::make_unique<TTextObject>();
  caption->SetData("");
  caption->SetThreaded(false);
  caption->SetText({"Over the lake", "and a second line"});
  caption->SetPosition(2);
  caption->SetFontSize(40);
  caption->SetColor(0x00F0F0F0);
  f.project.Objects().Add(std::move(caption));
  f.project.Objects().Objects(0)->SetDisplayRect({0, 0, W, H});
  f.project.Objects().Objects(0)->Init();

  TAnimEngine e;
  e.Start(f.project, {true, cpBottomRight, true});
  // A reference: the water frame with every overlay drawn on a fresh copy is the frame
  // itself, so the composed frame may differ from the water frame only where something
  // was drawn; and nothing outside the reported rectangles may change between frames.
  std::vector<TColor32> last(e.GetRenderResult().Bits(), e.GetRenderResult().Bits() + W * H);
  for (int frame = 1; frame <= 40; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 15) e.SetWeatherActive(false);
    if (frame == 25) e.SetWeatherActive(true);
    if (frame == 30) e.ObjectEnabled = false;
    AdvanceFakeTick(40);
    e.RenderNext();
    const TBitmap32& out = e.GetRenderResult();
    const std::vector<TRect>& changed = e.ChangedRects();
    int outside = 0, stale = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const TColor32 now = out.Pixel(x, y);
        if (now != last[static_cast<size_t>(y * W + x)] && !Covered(changed, x, y)) ++outside;
        last[static_cast<size_t>(y * W + x)] = now;
        if (&out != &e.Result() && now != e.Result().Pixel(x, y) && !Covered(e.OverlayRects(), x, y)) ++stale;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(stale, 0);
  }
  // With the overlays gone, what is left is the water frame exactly.
  e.ShowClock = false;
  e.SetWeatherActive(false);
  e.ObjectEnabled = false;
  AdvanceFakeTick(40);
  e.RenderNext();
  ASSERT_EQ(&e.GetRenderResult(), &e.ComposedFrame());  // the caption still makes it compose
  EXPECT_EQ(std::vector<TColor32>(e.ComposedFrame().Bits(), e.ComposedFrame().Bits() + W * H),
            std::vector<TColor32>(e.Result().Bits(), e.Result().Bits() + W * H));
}


// A frame written into pixels the caller shows (a window's image, rows wider than the
// frame) is the frame the engine makes in memory of its own, frame for frame, through
// changes of output: into the view, a view that kept its pixels, a new view, and back.
// The water frame lives in the shown pixels: where it leaves them (another view, or back
// to memory) it starts again from the picture, as RefreshImage makes the engine in memory
// do. Nothing outside the view's rectangle is touched.
TEST_F(EngineTest, FramesWrittenIntoAnOutputAreTheFramesInMemory) {
  constexpr int W = 96, H = 64, kStride = W + 13, kTop = 3, kLeft = 5, kFrames = 24;
  constexpr TColor32 kGuard = 0x5A5A5A5Au;
  for (const bool overlays : {true, false}) {
    SCOPED_TRACE(overlays ? "snow and the clock" : "water only");
    auto play = [&](bool intoOutput) {
      SetFakeTick(1000);
      SetRandomizeOverride(7);
      TFixture f(W, H);
      f.FillMask(0, 30, W, H, kBlue);
      f.FillMask(10, 40, 50, 50, kMagenta);
      for (int i = 0; i < 2; ++i) {
        TWaveParam& p = f.project.WaveParam(i);
        p.SetAmp(3 + i);
        p.SetFreq(20);
        p.SetSpeed(30);
        p.SetVertical(true);
        p.SetHorizontal(i == 1);
        p.SetDirection(i == 0 ? 1 : 3);
      }
      if (overlays) {
        f.project.Weather().SetWeatherType(1);
        f.project.Weather().SetParam1(100);
        f.project.Weather().SetParam2(20);
        f.project.Weather().SetParam3(4);
        f.project.Weather().SetParam5(9);
      }
      std::vector<TColor32> a(static_cast<size_t>(kStride) * (H + 2 * kTop), kGuard), b = a;
      TBitmap32 va, vb;
      va.Attach(a.data() + kTop * kStride + kLeft, W, H, kStride);
      vb.Attach(b.data() + kTop * kStride + kLeft, W, H, kStride);
      TAnimEngine e;
      e.Start(f.project, {overlays, cpBottomRight, overlays});
      std::vector<std::vector<TColor32>> frames;
      for (int frame = 0; frame < kFrames; ++frame) {
        if (intoOutput) {
          // Own memory, then a view; the view again, kept; another view; back to memory of
          // its own.
          if (frame == 4) e.SetOutput(&va, false);
          if (frame == 8) e.SetOutput(&va, true);
          if (frame == 12) e.SetOutput(&vb, false);
          if (frame == 18) e.SetOutput(nullptr, false);
        } else if (frame == 12 || frame == 18) {
          e.RefreshImage();
        }
        AdvanceFakeTick(40);
        e.RenderNext();
        const TBitmap32& out = e.GetRenderResult();
        if (intoOutput && frame >= 4 && frame < 18) {
          EXPECT_TRUE(out.IsView()) << "frame " << frame;
          EXPECT_EQ(out.Bits(), (frame >= 12 ? vb : va).Bits()) << "frame " << frame;
        }
        std::vector<TColor32> px;
        for (int y = 0; y < H; ++y) px.insert(px.end(), out.ScanLine(y), out.ScanLine(y) + W);
        frames.push_back(std::move(px));
      }
      int touched = 0;
      for (const std::vector<TColor32>* s : {&a, &b})
        for (size_t i = 0; i < s->size(); ++i) {
          const int y = static_cast<int>(i) / kStride - kTop, x = static_cast<int>(i) % kStride - kLeft;
          touched += (y < 0 || y >= H || x < 0 || x >= W) && (*s)[i] != kGuard;
        }
      EXPECT_EQ(touched, 0) << "pixels outside the views written";
      return frames;
    };
    // Objects draw from the process's generator on threads of their own: snow and the clock
    // at a fixed time make the overlays that play the same twice.
    SetFixedLocalTime(TTimeOfDay{10, 8, 30});
    const auto own = play(false), shown = play(true);
    SetFixedLocalTime(std::nullopt);
    ASSERT_EQ(own.size(), shown.size());
    for (size_t k = 0; k < own.size(); ++k) {
      int diff = 0;
      for (size_t i = 0; i < own[k].size(); ++i) diff += own[k][i] != shown[k][i];
      EXPECT_EQ(diff, 0) << "frame " << k;
    }
    EXPECT_FALSE(own[1] == own[kFrames - 1]);  // the frames move
  }
}

// Pictures wandering over dry land and water, over each other and in and out of the
// frame, compose frame after frame exactly as if drawn afresh over the water frame: what
// the last frame's pictures left is put back wherever the new ones do not draw, and the
// picture drawn first on a row without water blends over the clean picture, not over
// what was there.
TEST_F(EngineTest, MovingPicturesComposeAsIfDrawnAfresh) {
  constexpr int W = 96, H = 72, kWaterTop = 44;
  TFixture f(W, H);
  f.Lake(kWaterTop, 4);
  const struct {
    int size, percent, left, top;
  } pictures[] = {{20, 100, 20, 20}, {14, 150, 26, 24}, {10, 200, 80, 50}};
  // A caption first, across the top rows: the pictures drawn after it on its rows blend
  // over it.
  auto caption = std::make_unique<TTextObject>();
  caption->SetData("");
  caption->SetText({"MMMMMMMMMMMM", "MMMMMMMMMMMM"});
  caption->SetPosition(0);
  caption->SetFontSize(60);
  f.project.Objects().Add(std::move(caption));
  for (const auto& pic : pictures) {
    auto o = std::make_unique<TRoundPicture>(pic.size, pic.percent);
    o->SetPosLeft(pic.left);
    o->SetPosTop(pic.top);
    f.project.Objects().Add(std::move(o));
  }
  f.project.Objects().SetThreaded(false);
  TAnimEngine e;
  e.Start(f.project, {false, cpBottomLeft, false});
  TObjectOverlay afresh;
  afresh.Init(TOverlayInputs{}, W, H);
  int onLand = 0, overWater = 0;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    for (int step = 0; step < 12; ++step) f.project.Objects().Step();
    AdvanceFakeTick(40);
    e.RenderNext();
    TBitmap32 want;
    want.Assign(e.Result());  // the water frame
    afresh.DrawObjects(want, f.project.Objects());
    const TBitmap32& shown = e.GetRenderResult();
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        wrong += (shown.Pixel(x, y) & 0x00FFFFFFu) != (want.Pixel(x, y) & 0x00FFFFFFu);
        const bool drawn = shown.Pixel(x, y) != e.Result().Pixel(x, y);
        (y < kWaterTop ? onLand : overWater) += drawn;
      }
    ASSERT_EQ(wrong, 0);
  }
  EXPECT_GT(onLand, 1000);
  EXPECT_GT(overWater, 100);
}

// Overlays moving over the water leave nothing behind, with the frame written into a kept
// output as in the player: frame after frame it is the frame made in memory, it is the
// water frame of the same scene without overlays wherever the overlays did not draw, and
// the water frame kept under them (Result) is that one exactly. Snow falls over the water
// and the dry land above it, where a flake's pixels would stay if what the last frame's
// overlays covered were not put back; two round pictures wander over both, reported only
// where their rows have ink.
TEST_F(EngineTest, OverlaysMovingOverTheWaterLeaveNothingBehind) {
  constexpr int W = 120, H = 90, kWaterTop = 40, kFrames = 30;
  enum TPlay { Memory, Output, WaterOnly };
  struct TFrame {
    std::vector<TColor32> shown, water;
    std::vector<TRect> drawn;
  };
  auto play = [&](TPlay how) {
    SetFakeTick(1000);
    SetRandomizeOverride(7);
    TFixture f(W, H);
    f.Lake(kWaterTop, 5);
    TWeatherParam& w = f.project.Weather();
    w.SetWeatherType(1);
    w.SetParam1(150);
    w.SetParam2(20);
    w.SetParam3(8);
    w.SetParam5(9);
    std::vector<TColor32> pixels(static_cast<size_t>(W) * H, 0);
    TBitmap32 view;
    view.Attach(pixels.data(), W, H, W);
    if (how != WaterOnly) {
      f.project.Objects().Add(std::make_unique<TRoundPicture>(20, 100));
      f.project.Objects().Add(std::make_unique<TRoundPicture>(14, 150));
      for (int i = 0; i < 2; ++i) f.project.Objects().Objects(i)->SetPosTop(kWaterTop - 10);
      f.project.Objects().SetThreaded(false);  // stepped below, on the frames' clock
    }
    TAnimEngine e;
    e.Start(f.project, {how != WaterOnly, cpBottomLeft, how != WaterOnly});
    std::vector<TFrame> frames;
    for (int k = 0; k < kFrames; ++k) {
      for (int step = 0; step < 8; ++step) f.project.Objects().Step();
      if (how == Output) e.SetOutput(&view, k > 0);
      if (k == kFrames / 2) {
        // Water painted over the sky mid-play: rows the overlays covered gain water.
        f.FillMask(0, 0, W / 2, kWaterTop, kBlue);
        e.RefreshMask();
      }
      AdvanceFakeTick(40);
      e.RenderNext();
      const TBitmap32& out = e.GetRenderResult();
      if (how == Output) {
        EXPECT_EQ(out.Bits(), view.Bits()) << "frame " << k;
      }
      TFrame fr;
      fr.shown.assign(out.Bits(), out.Bits() + W * H);
      fr.drawn = e.OverlayRects();
      if (how == Memory) fr.water.assign(e.Result().Bits(), e.Result().Bits() + W * H);
      frames.push_back(std::move(fr));
    }
    return frames;
  };
  SetFixedLocalTime(TTimeOfDay{10, 8, 30});
  const std::vector<TFrame> memory = play(Memory), shown = play(Output), water = play(WaterOnly);
  SetFixedLocalTime(std::nullopt);
  int overWater = 0;
  for (int k = 0; k < kFrames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const TFrame& m = memory[static_cast<size_t>(k)];
    const std::vector<TColor32>& ref = water[static_cast<size_t>(k)].shown;
    EXPECT_TRUE(shown[static_cast<size_t>(k)].shown == m.shown);
    int stale = 0, wrongWater = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = static_cast<size_t>(y * W + x);
        stale += m.shown[i] != ref[i] && !Covered(m.drawn, x, y);
        wrongWater += m.water[i] != ref[i];
      }
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(wrongWater, 0);
    for (const TRect& r : m.drawn) overWater += r.Bottom > kWaterTop;
  }
  EXPECT_GT(overWater, kFrames);  // the flakes do cross the water
  EXPECT_FALSE(memory[1].shown == memory[kFrames - 1].shown);
}

}  // namespace
