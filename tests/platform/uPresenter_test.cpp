#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/uPresenter.h"

namespace lumi {
namespace {

// SDL's dummy video driver keeps the window surface in memory, so what the presenter put
// there can be read back.
class PresenterTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("t", 0, 0, kW, kH, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  // The pixel at (x, y) of the window surface as 0x00RRGGBB.
  uint32_t At(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    Uint32 p = 0;
    std::memcpy(&p, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  }
  // A frame whose pixel tells where it came from: red = x, green = y, blue = tag.
  static TBitmap32 Coded(int w, int h, uint8_t tag) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | (x % 256) << 16 | (y % 256) << 8 | tag);
    return b;
  }
  static constexpr int kW = 64, kH = 48;
  SDL_Window* window = nullptr;
};

TEST_F(PresenterTest, CentredFrameLeavesTheRestBlack) {
  TPresenter p(window);
  ASSERT_EQ(p.Width(), kW);
  TBitmap32 f = Coded(40, 20, 7);
  p.Copy(f, 12, 14);
  EXPECT_EQ(At(12, 14), 0x000007u);
  EXPECT_EQ(At(51, 33), (39u << 16) | (19u << 8) | 7u);
  EXPECT_EQ(At(11, 14), 0u);
  EXPECT_EQ(At(12, 13), 0u);
  EXPECT_EQ(At(52, 33), 0u);
  EXPECT_EQ(At(12, 34), 0u);
}

TEST_F(PresenterTest, LargerFrameIsCroppedEvenly) {
  TPresenter p(window);
  TBitmap32 f = Coded(100, 80, 1);
  p.Copy(f, (kW - 100) / 2, (kH - 80) / 2);  // (-18, -16)
  EXPECT_EQ(At(0, 0), (18u << 16) | (16u << 8) | 1u);
  EXPECT_EQ(At(kW - 1, kH - 1), (81u << 16) | (63u << 8) | 1u);
}

TEST_F(PresenterTest, OnlyChangedRowsAreCopiedAfterTheFirstFrame) {
  TPresenter p(window);
  TBitmap32 first = Coded(kW, kH, 1), second = Coded(kW, kH, 2);
  const std::vector<TRowSpan> rows{{10, 12}, {40, 48}};
  p.Copy(first, 0, 0, &rows);  // a fresh surface gets the whole frame
  EXPECT_EQ(At(5, 0) & 0xFF, 1u);
  EXPECT_EQ(At(5, 20) & 0xFF, 1u);
  p.Copy(second, 0, 0, &rows);
  EXPECT_EQ(At(5, 9) & 0xFF, 1u);
  EXPECT_EQ(At(5, 10) & 0xFF, 2u);
  EXPECT_EQ(At(5, 11) & 0xFF, 2u);
  EXPECT_EQ(At(5, 12) & 0xFF, 1u);
  EXPECT_EQ(At(63, 47) & 0xFF, 2u);
  p.Invalidate();  // an expose: everything again
  p.Copy(second, 0, 0, &rows);
  EXPECT_EQ(At(5, 20) & 0xFF, 2u);
}

// Changed rectangles become bands: those whose rows meet or touch merge into one as wide
// as all of them, whatever order they come in; the rest stay apart; all are moved and
// clipped first.
TEST(BandMerger, MergesRectanglesWhoseRowsMeetOrTouch) {
  struct Case {
    const char* name;
    std::vector<TRect> changed;
    int dx, dy;
    std::vector<SDL_Rect> bands;  // as x, y, w, h
  } cases[] = {
      {"nothing", {}, 0, 0, {}},
      {"one", {{2, 3, 5, 9}}, 0, 0, {{2, 3, 3, 6}}},
      {"apart, given bottom first", {{0, 20, 4, 22}, {10, 2, 12, 4}}, 0, 0, {{10, 2, 2, 2}, {0, 20, 4, 2}}},
      {"touching rows", {{0, 0, 4, 5}, {30, 5, 40, 8}}, 0, 0, {{0, 0, 40, 8}}},
      {"a gap of one row", {{0, 0, 4, 5}, {30, 6, 40, 8}}, 0, 0, {{0, 0, 4, 5}, {30, 6, 10, 2}}},
      {"a chain, out of order", {{50, 10, 60, 20}, {0, 0, 5, 11}, {20, 19, 25, 30}}, 0, 0, {{0, 0, 60, 30}}},
      {"one inside another", {{0, 0, 64, 48}, {10, 10, 12, 12}}, 0, 0, {{0, 0, 64, 48}}},
      {"moved and clipped", {{-5, -5, 10, 3}, {56, 40, 99, 99}, {100, 0, 120, 5}}, 4, 2,
       {{0, 0, 14, 5}, {60, 42, 4, 6}}},
  };
  TBandMerger merger;  // one merger for all: nothing is left over from an earlier call
  std::vector<SDL_Rect> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    merger.Merge(c.changed, c.dx, c.dy, SDL_Rect{0, 0, 64, 48}, out);
    ASSERT_EQ(out.size(), c.bands.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].x, c.bands[i].x) << "band " << i;
      EXPECT_EQ(out[i].y, c.bands[i].y) << "band " << i;
      EXPECT_EQ(out[i].w, c.bands[i].w) << "band " << i;
      EXPECT_EQ(out[i].h, c.bands[i].h) << "band " << i;
    }
  }
}

// A frame written into the surface's pixels (View) is shown by pushing it; the view is
// kept from call to call until something else paints the surface or it is fetched again.
TEST_F(PresenterTest, FrameWrittenIntoTheViewIsShownWithoutACopy) {
  TPresenter p(window);
  bool kept = true;
  EXPECT_EQ(p.View(60, 0, 8, 8, kept), nullptr);  // not wholly inside
  EXPECT_FALSE(kept);
  TBitmap32* v = p.View(4, 2, 32, 16, kept);
  if (v == nullptr) GTEST_SKIP() << "the dummy driver's surface has another pixel layout";
  EXPECT_FALSE(kept);
  EXPECT_EQ(v->Width(), 32);
  EXPECT_EQ(v->Height(), 16);
  EXPECT_GE(v->Stride(), kW);
  const TBitmap32 coded = Coded(32, 16, 7);
  CopyPixels(coded, *v);
  p.CopyRects(*v, 4, 2, {TRect{0, 0, 32, 16}});
  EXPECT_EQ(At(4, 2), 0x000007u);
  EXPECT_EQ(At(4 + 31, 2 + 15), 0x1F0F07u);
  EXPECT_EQ(At(3, 2), 0u);  // the rest stays black
  EXPECT_EQ(p.View(4, 2, 32, 16, kept), v);
  EXPECT_TRUE(kept);
  p.Copy(Coded(kW, kH, 9), 0, 0);  // another frame painted over it
  p.View(4, 2, 32, 16, kept);
  EXPECT_FALSE(kept);
  p.View(4, 2, 32, 16, kept);
  EXPECT_TRUE(kept);
  p.Invalidate();  // a resize or an expose: the surface is fetched and painted black again
  p.View(4, 2, 32, 16, kept);
  EXPECT_FALSE(kept);
  EXPECT_EQ(At(4, 2), 0u);
}

TEST_F(PresenterTest, StretchFillsTheWholeWindow) {
  TPresenter p(window);
  TBitmap32 f(8, 6);
  f.Clear(0xFF20A040);
  p.Stretch(f);
  for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {kW / 2, kH / 2}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(At(x, y), 0x20A040u);
  }
}

TEST_F(PresenterTest, StretchToFillsItsRectangleOnly) {
  TPresenter p(window);
  TBitmap32 f(8, 6);
  f.Clear(0xFF20A040);
  p.StretchTo(f, 8, 0, 48, 36);  // the 4:3 frame scaled into 48 x 36 at (8, 0)
  struct {
    int x, y;
    uint32_t expected;
  } points[] = {{8, 0, 0x20A040u}, {55, 35, 0x20A040u}, {30, 20, 0x20A040u},
                {7, 10, 0u}, {56, 10, 0u}, {30, 36, 0u}, {0, 47, 0u}};
  for (const auto& pt : points) {
    SCOPED_TRACE(testing::Message() << pt.x << "," << pt.y);
    EXPECT_EQ(At(pt.x, pt.y), pt.expected);
  }
  p.StretchTo(f, -100, -100, 10, 10);  // wholly outside: nothing happens
  p.StretchTo(f, 60, 40, 20, 20);      // partly outside: clipped
  EXPECT_EQ(At(63, 47), 0x20A040u);
}

}  // namespace
}  // namespace lumi
