// Frames into the planes a video encodes: the BT.709 colours players assume, planes kept
// from frame to frame and brought up to date from the changed rectangles only, and the
// engine's changed rectangles covering every pixel that really changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/uRandom.h"
#include "engine/uAnimEngine.h"
#include "engine/uVirtualClock.h"
#include "project/uZQProject.h"
#include "support/uTestTime.h"
#include "tools/uSceneReader.h"
#include "tools/uYuvFrame.h"

using namespace lumi;
using namespace lumi::tool;

namespace {

struct TPlanes {
  std::vector<uint8_t> Y, U, V;
  TYuvPlanes P;
  TPlanes(int w, int h) : Y(static_cast<size_t>(w * h), 0), U(static_cast<size_t>(w * h / 4), 0), V(U.size(), 0) {
    P = {Y.data(), U.data(), V.data(), w, w / 2, w / 2, w, h};
  }
  bool operator==(const TPlanes& o) const { return Y == o.Y && U == o.U && V == o.V; }
};

TBitmap32 Noise(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      b.SetPixel(x, y, 0xFF000000u | (s >> 8));
    }
  return b;
}

TEST(YuvFrame, PrimariesGetTheirBt709LimitedRangeValues) {
  struct TCase {
    TColor32 Rgb;
    int Y, U, V;
  };
  // The standard's own values for black, white and the primaries (8 bits, video range).
  const TCase cases[] = {
      {0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0x808080, 126, 128, 128},
      {0xFF0000, 63, 102, 240}, {0x00FF00, 173, 42, 26},   {0x0000FF, 32, 240, 118},
  };
  for (const TCase& c : cases) {
    TBitmap32 frame(4, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) frame.SetPixel(x, y, 0xFF000000u | c.Rgb);
    TPlanes out(4, 2);
    ConvertToYuv420(frame, out.P);
    SCOPED_TRACE(c.Rgb);
    EXPECT_NEAR(out.Y[5], c.Y, 1);
    EXPECT_NEAR(out.U[1], c.U, 1);
    EXPECT_NEAR(out.V[1], c.V, 1);
  }
}

TEST(YuvFrame, ChromaIsTheMeanOfItsFourPixelsAndAlphaIsIgnored) {
  TBitmap32 frame(2, 2);
  frame.SetPixel(0, 0, 0x00FF0000);  // red with no alpha
  frame.SetPixel(1, 0, 0xFFFF0000);
  frame.SetPixel(0, 1, 0x800000FF);
  frame.SetPixel(1, 1, 0xFF0000FF);
  TPlanes mixed(2, 2);
  ConvertToYuv420(frame, mixed.P);
  TBitmap32 purple(2, 2);
  purple.Clear(0xFF800080);  // the mean of red and blue
  TPlanes flat(2, 2);
  ConvertToYuv420(purple, flat.P);
  EXPECT_NEAR(mixed.U[0], flat.U[0], 1);
  EXPECT_NEAR(mixed.V[0], flat.V[0], 1);
  EXPECT_EQ(mixed.Y[0], mixed.Y[1]);
  EXPECT_EQ(mixed.Y[2], mixed.Y[3]);
}

// Kept planes brought up to date with rectangles of every alignment equal planes made
// afresh; an odd frame leaves its last column and row out of even planes.
TEST(YuvFrame, UpdatingChangedRectanglesEqualsConvertingAfresh) {
  const TRect rects[] = {{0, 0, 1, 1}, {3, 5, 4, 6}, {7, 2, 20, 9}, {-4, -4, 3, 2}, {30, 20, 99, 99}, {12, 12, 12, 30}};
  for (const auto& [w, h] : {std::pair{34, 24}, std::pair{35, 25}}) {
    const TBitmap32 a = Noise(w, h, 1);
    TBitmap32 b = a;
    const TBitmap32 other = Noise(w, h, 2);
    TPlanes kept(w & ~1, h & ~1);
    ConvertToYuv420(a, kept.P);
    for (const TRect& r : rects) {
      for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, h); ++y)
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, w); ++x) b.SetPixel(x, y, other.Pixel(x, y));
      ConvertToYuv420(b, r, kept.P);
    }
    TPlanes fresh(w & ~1, h & ~1);
    ConvertToYuv420(b, fresh.P);
    EXPECT_TRUE(kept == fresh) << w << "x" << h;
  }
}

// The writer trusts the engine's changed rectangles: a frame of the example scene (waves,
// objects, a caption, snow) kept up to date through them matches one converted whole.
TEST(YuvFrame, EngineChangedRectanglesCoverEveryChange) {
  lumi::test::TFixedTime fixed({.Randomize = 3, .Seed = 3});
  TVirtualClock clock(40);
  clock.Begin();
  TProject project;
  TSceneRead read;
  ReadScene(std::string(LUMI_SOURCE_DIR) + "/data/examples/scene.ini", project, read, nullptr);
  ASSERT_FALSE(project.Image().Empty());
  ResizeProject(false, project, 320, 180);
  project.Objects().SetThreaded(false);
  TAnimEngine engine;
  engine.Start(project);
  TPlanes kept(320, 180), fresh(320, 180);
  int partial = 0;  // frames whose changes left part of the frame alone
  for (int k = 0; k < 60; ++k) {
    clock.Advance(project);
    engine.RenderNext();
    const TBitmap32& frame = engine.GetRenderResult();
    if (k == 0)
      ConvertToYuv420(frame, kept.P);
    else
      for (const TRect& r : engine.ChangedRects()) ConvertToYuv420(frame, r, kept.P);
    partial += engine.ChangedRects().size() != 1 || engine.ChangedRects()[0] != TRect{0, 0, 320, 180};
    ConvertToYuv420(frame, fresh.P);
    ASSERT_TRUE(kept == fresh) << "frame " << k;
  }
  engine.RenderStop();
  EXPECT_GT(partial, 30);
}

}  // namespace
