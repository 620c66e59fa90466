// The object overlay: placement, scaling, mirroring, clipping and the combine rules of
// pictures, and the caption's placement, through the engine's composed frame.
#include "engine/uObjectOverlay.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/uPixelBlend.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "engine/uColumnKernels.h"
#include "engine/uObjectBlend.h"
#include "objects/uAnimImgObject.h"
#include "objects/uAnimObject.h"
#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"
#include "support/uTestScene.h"
#include "support/uTestTime.h"

using namespace lumi;

namespace {

constexpr TColor32 kGround = 0xFF406080;

// A picture object with its pixels given in code.
class TPictureProbe : public TImgObject {
public:
  TPictureProbe(const TBitmap32& pic, bool pngAlpha) {
    SetData("");
    FBmp.Assign(pic);
    FFlipBmp.SetSize(pic.Width(), pic.Height());
    FObjWidth = pic.Width();
    FObjHeight = pic.Height();
    FBackgroundColor = pic.Pixel(0, pic.Height() - 1);
    FTransparentType = pngAlpha ? ttGif : ttAuto;
    if (pngAlpha) {
      FPngImg = FPngHasAlpha = true;
      for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) FPngAlpha.push_back(static_cast<uint8_t>(pic.Pixel(x, y) >> 24));
      FFlipAlpha = FPngAlpha;
      for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x)
          FFlipAlpha[static_cast<size_t>(y * pic.Width() + x)] = FPngAlpha[static_cast<size_t>(y * pic.Width() + pic.Width() - 1 - x)];
      FindAlphaSpans();
    }
  }
  void Init() override {
    SetMasterAlpha(OpacityToAlpha(FOpacity));
    TAnimObject::Init();
  }
  void PlaceCorner(int32_t left, int32_t top) {  // at scale 1
    SetDblLeft(left + FObjWidth / 2.0);
    SetDblTop(top + FObjHeight / 2.0);
  }
};

TBitmap32 Numbered(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y << 8) | static_cast<uint32_t>(x + 1));
  return b;
}

struct TScene : test::TTestScene {
  TScene(int w, int h) : TTestScene(w, h, kGround) { project.Objects().SetThreaded(false); }
  template <typename T>
  T* Add(std::unique_ptr<T> o) {
    T* p = o.get();
    project.Objects().Add(std::move(o));
    return p;
  }
};

class OverlayTest : public ::testing::Test {
protected:
  test::TFixedTime FTime{{.Tick = 1000, .Randomize = 9}};
};

}  // namespace

TEST_F(OverlayTest, PlacementScalingMirrorAndClipping) {
  struct Case {
    const char* name;
    int32_t left, top, widthSize;
    bool flip, enabled;
    // frame column -> expected source column (-1: the ground) along row `top + 1`
    std::vector<std::pair<int, int>> columns;
  } cases[] = {
      {"own size", 10, 5, 100, false, true, {{9, -1}, {10, 0}, {17, 7}, {18, -1}}},
      {"mirrored", 10, 5, 100, true, true, {{10, 7}, {17, 0}}},
      // Scaled: the source pixel under the centre of each frame pixel.
      {"WidthSize 50: half as wide", 10, 5, 50, false, true, {{10, 1}, {13, 7}, {14, -1}}},
      {"clipped on the left, not shifted", -3, 5, 100, false, true, {{0, 3}, {4, 7}, {5, -1}}},
      {"clipped on the right", 60, 5, 100, false, true, {{60, 0}, {63, 3}}},
      {"ObjectEnabled false", 10, 5, 100, false, false, {{10, -1}, {17, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScene s(64, 20);
    TBitmap32 pic = Numbered(8, 4);
    pic.SetPixel(0, 3, 0xFF000099);  // the key colour sits only in the bottom-left corner
    auto* o = s.Add(std::make_unique<TPictureProbe>(pic, false));
    o->SetWidthSize(c.widthSize);
    s.engine.ObjectEnabled = c.enabled;
    s.Frame();
    o->PlaceCorner(c.left, c.top);
    o->SetFlip(c.flip);
    const TBitmap32& f = s.Next();
    EXPECT_EQ(s.engine.GetRenderResult().Width(), 64);
    for (auto [x, src] : c.columns) {
      const TColor32 want = src < 0 ? kGround : pic.Pixel(src, 1);
      EXPECT_EQ(f.Pixel(x, c.top + 1) & 0x00FFFFFFu, want & 0x00FFFFFFu) << "column " << x;
    }
  }
}

// A picture with its own alpha is reported where its rows have ink, not as its whole
// rectangle, and every pixel it changes lies in what it reports; at master alpha 0 it
// changes nothing and reports nothing.
TEST_F(OverlayTest, APictureWithItsOwnAlphaReportsOnlyItsInk) {
  constexpr int kSize = 64, kW = 100, kH = 80;
  TBitmap32 disc(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool in = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) < kSize / 2.0;
      disc.SetPixel(x, y, in ? 0xFFE0D0C0u : 0x00102030u);
    }
  for (const int32_t master : {255, 0}) {
    SCOPED_TRACE("master alpha " + std::to_string(master));
    TScene s(kW, kH);
    auto* o = s.Add(std::make_unique<TPictureProbe>(disc, true));
    s.Frame();
    o->PlaceCorner(10, 5);
    o->SetMasterAlpha(master);
    const TBitmap32& f = s.Next();
    int64_t reported = 0;
    for (const TRect& r : s.engine.OverlayRects()) reported += int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
    int changed = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if ((f.Pixel(x, y) & 0x00FFFFFFu) == (kGround & 0x00FFFFFFu)) continue;
        ++changed;
        bool in = false;
        for (const TRect& r : s.engine.OverlayRects())
          in = in || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
        outside += !in;
      }
    EXPECT_EQ(outside, 0);
    if (master == 0) {
      EXPECT_EQ(changed, 0);
      EXPECT_EQ(reported, 0);
    } else {
      EXPECT_GT(changed, kSize * kSize * 3 / 4);  // the disc, pi / 4 of the square
      EXPECT_LT(reported, kSize * kSize * 9 / 10);
    }
  }
}

// The fast loop against the objects' own per-pixel rules on random pictures.
TEST_F(OverlayTest, KernelMatchesThePixelRules) {
  std::mt19937 rng(17);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int w = 1 + static_cast<int>(rng() % 9), h = 1 + static_cast<int>(rng() % 7);
    TBitmap32 pic(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pic.SetPixel(x, y, rng() % 3 == 0 ? 0x80FF00FFu : rng());
    pic.SetPixel(0, h - 1, 0x80FF00FFu);
    const bool png = round % 2 == 0;
    TPictureProbe o(pic, png);
    o.SetOpacity(static_cast<int32_t>(rng() % 11));
    o.SetMasterAlpha(TAnimObject::OpacityToAlpha(o.Opacity()));
    const int L = static_cast<int>(rng() % 8) - 4, T = static_cast<int>(rng() % 6) - 3;
    TBitmap32 frame(10, 8), ref(10, 8);
    for (int i = 0; i < 80; ++i) frame.Bits()[i] = ref.Bits()[i] = rng();
    TObjectSource src;
    src.Bmp = &o.Bmp();
    src.Master = static_cast<uint32_t>(o.MasterAlpha());
    src.Key = o.BackgroundColor();
    src.SkipKey = o.SkipsKeyColor();
    src.Alpha = o.UsesPixelAlpha() ? o.PngAlpha().data() : nullptr;
    TBlendScratch scratch;
    o.SetDblLeft(L + w / 2.0);  // IntLeft as the drawing's L, at scale 0 below
    DrawObjectPixels(frame, src, L, T, L + w, T + h, scratch);
    // Reference: PixelGetAlpha at (X, Y) of the drawn part, PixelCombine per pixel.
    for (int y = std::max(T, 0); y < std::min(T + h, 8); ++y)
      for (int x = std::max(L, 0); x < std::min(L + w, 10); ++x) {
        TColor32 m = 0;
        if (png) {
          const int X = x - std::max(L, 0), Y = y - std::max(T, 0);
          const int sx = X + (L < 0 ? -L : 0), sy = Y + (T < 0 ? -T : 0);
          m = o.PngAlpha()[static_cast<size_t>(sy * w + sx)] * static_cast<uint32_t>(o.MasterAlpha()) / 255;
        } else {
          o.PixelGetAlpha(x, y, m);
        }
        TColor32 b = ref.Pixel(x, y);
        o.PixelCombine(pic.Pixel(x - L, y - T), b, m);
        ref.SetPixel(x, y, b);
      }
    for (int i = 0; i < 80; ++i) ASSERT_EQ(frame.Bits()[i], ref.Bits()[i]) << "pixel " << i;
  }
}

// The vector kernels against the plain one on random pictures and frames. Each shape of
// the table is drawn with every combine rule (master alpha alone, PNG alpha, keyed colour,
// both), plain and mirrored as a flipped object is, with master alphas at the ends of their
// range, widths around and between the vector lengths (8 and 16, so every tail), placed
// anywhere from wholly left of the frame to wholly right of it. The scratch is reused
// across rounds as the overlay reuses it across frames. With PNG alpha (transparent at the
// ends of many rows, some rows wholly), every kernel also draws only the row spans that
// ObjectRowSpans gives: the colours come out the same, nothing outside the spans changes,
// and each span begins and ends within the ink of its source row.
TEST(ObjectBlend, VectorKernelsGiveThePlainBytes) {
  constexpr int kFw = 100, kFh = 10;
  struct TShape {
    const char* name;
    int swMax, shMax;
    // the drawn size from the source size: w = sw * num / den + extra (num 0: random)
    int wNum, wDen, hNum, hDen;
  };
  const TShape shapes[] = {
      {"own size", 60, 7, 1, 1, 1, 1},
      {"enlarged by half", 60, 7, 3, 2, 3, 2},
      {"enlarged up to three times", 40, 5, 0, 3, 0, 3},
      {"wider only", 40, 7, 0, 3, 1, 1},
      {"shrunk", 90, 12, 0, -1, 0, -1},
      {"a single pixel enlarged", 1, 1, 0, 3, 0, 3},
      {"wider than the frame", 90, 5, 0, 4, 1, 1},
  };
  const uint32_t masters[] = {0, 1, 128, 254, 255, 300};
  const TColor32 key = 0x80FF00FFu;
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  // num 0: up to den times (den > 0) or down to one pixel (den < 0)
  auto drawn = [&](int s, int num, int den) {
    if (num != 0) return s * num / den;
    return den > 0 ? pick(s, s * den) : pick(1, s);
  };
  struct TTier {
    TBlendKernel kernel;
    int level;
    TBlendScratch scratch;
  };
  TTier tiers[] = {{bkAvx2, 1, {}}, {bkAvx512, 2, {}}};
  TBlendScratch plainScratch;
  bool ranVector = false;
  for (const TShape& shape : shapes)
    for (int mode = 0; mode < 4; ++mode)
      for (const bool flipped : {false, true})
        for (int round = 0; round < 12; ++round) {
          const bool skipKey = mode & 1, pixelAlpha = mode & 2;
          SCOPED_TRACE(std::string(shape.name) + (skipKey ? ", keyed" : "") + (pixelAlpha ? ", PNG alpha" : "") +
                       (flipped ? ", flipped" : "") + ", round " + std::to_string(round));
          const int sw = pick(1, shape.swMax), sh = pick(1, shape.shMax);
          TBitmap32 pic(sw, sh);
          std::vector<uint8_t> alpha(static_cast<size_t>(sw * sh));
          for (int i = 0; i < sw * sh; ++i) {
            pic.Bits()[i] = rng() % 4 == 0 ? key : rng();
            alpha[static_cast<size_t>(i)] = rng() % 5 == 0 ? static_cast<uint8_t>(rng() % 2 * 255) : static_cast<uint8_t>(rng());
          }
          // Transparent ends of rows, as around a round picture, and the spans they leave.
          std::vector<TColumnSpan> spans(static_cast<size_t>(sh));
          for (int y = 0; y < sh; ++y) {
            uint8_t* a = alpha.data() + y * sw;
            const int x0 = rng() % 2 ? pick(0, sw) : 0, x1 = rng() % 2 ? pick(x0, sw) : sw;
            std::fill(a, a + x0, uint8_t{0});
            std::fill(a + x1, a + sw, uint8_t{0});
            TColumnSpan& span = spans[static_cast<size_t>(y)];
            span = TColumnSpan{sw, 0};
            for (int x = 0; x < sw; ++x)
              if (a[x] != 0) span = TColumnSpan{std::min(span.X0, x), x + 1};
          }
          const std::vector<uint8_t> unflipped = alpha;
          if (flipped) {  // as the object hands over its mirrored picture and alpha
            TBitmap32 mirrored;
            MirrorInto(pic, mirrored);
            pic.SwapPixels(mirrored);
            for (int y = 0; y < sh; ++y) std::reverse(alpha.begin() + y * sw, alpha.begin() + (y + 1) * sw);
          }
          TObjectSource src;
          src.Bmp = &pic;
          src.Master = masters[rng() % 6];
          src.Key = key;
          src.SkipKey = skipKey;
          src.Alpha = pixelAlpha ? alpha.data() : nullptr;
          const int w = drawn(sw, shape.wNum, shape.wDen), h = drawn(sh, shape.hNum, shape.hDen);
          const int L = pick(-w - 2, kFw + 2), T = pick(-h - 1, kFh + 1);
          TBitmap32 ground(kFw, kFh);
          for (int i = 0; i < kFw * kFh; ++i) ground.Bits()[i] = rng();
          TBitmap32 viaPlain;
          viaPlain.Assign(ground);
          DrawObjectPixels(viaPlain, src, L, T, L + w, T + h, plainScratch, bkPlain);
          for (TTier& tier : tiers) {
            if (ProcessorKernels() < tier.level) continue;
            ranVector = true;
            SCOPED_TRACE(tier.level == 1 ? "AVX2" : "AVX-512");
            TBitmap32 viaVector;
            viaVector.Assign(ground);
            DrawObjectPixels(viaVector, src, L, T, L + w, T + h, tier.scratch, tier.kernel);
            for (int i = 0; i < kFw * kFh; ++i) ASSERT_EQ(viaVector.Bits()[i], viaPlain.Bits()[i]) << "pixel " << i;
          }
          if (!pixelAlpha || skipKey) continue;  // the spans serve pictures with their own alpha
          std::vector<TColumnSpan> rows;
          TRect clip{};
          TBlendScratch spanScratch;
          const bool any =
              ObjectRowSpans(kFw, kFh, sw, sh, spans.data(), flipped, L, T, L + w, T + h, spanScratch, rows, clip);
          const TRect want{std::max(L, 0), std::max(T, 0), std::min(L + w, kFw), std::min(T + h, kFh)};
          ASSERT_EQ(any, want.Left < want.Right && want.Top < want.Bottom);
          if (!any) continue;
          ASSERT_EQ(clip, want);
          ASSERT_EQ(rows.size(), static_cast<size_t>(clip.Bottom - clip.Top));
          // The source column under frame column x, as the drawing picks it.
          auto sourceColumn = [&](int x) {
            const int c = static_cast<int>(((2 * int64_t{x - L} + 1) * sw) / (2 * int64_t{w}));
            return flipped ? sw - 1 - c : c;
          };
          for (int y = clip.Top; y < clip.Bottom; ++y) {
            const TColumnSpan& r = rows[static_cast<size_t>(y - clip.Top)];
            if (r.X0 >= r.X1) continue;
            const int sy = static_cast<int>(((2 * int64_t{y - T} + 1) * sh) / (2 * int64_t{h}));
            const TColumnSpan& ink = spans[static_cast<size_t>(sy)];
            ASSERT_GE(r.X0, clip.Left);
            ASSERT_LE(r.X1, clip.Right);
            for (const int x : {r.X0, r.X1 - 1}) {
              const int c = sourceColumn(x);
              EXPECT_TRUE(c >= ink.X0 && c < ink.X1) << "row " << y << ": column " << x << " lies outside the ink";
            }
          }
          for (int level = 0; level <= 2; ++level) {
            if (ProcessorKernels() < level) continue;
            SCOPED_TRACE("spans, tier " + std::to_string(level));
            TBitmap32 viaSpans;
            viaSpans.Assign(ground);
            DrawObjectPixels(viaSpans, src, L, T, L + w, T + h, spanScratch,
                             level == 0   ? bkPlain
                             : level == 1 ? bkAvx2
                                          : bkAvx512,
                             rows.data());
            for (int y = 0; y < kFh; ++y)
              for (int x = 0; x < kFw; ++x) {
                const int i = y * kFw + x;
                const bool inSpan = y >= clip.Top && y < clip.Bottom &&
                                    x >= rows[static_cast<size_t>(y - clip.Top)].X0 &&
                                    x < rows[static_cast<size_t>(y - clip.Top)].X1;
                if (inSpan) ASSERT_EQ(viaSpans.Bits()[i], viaPlain.Bits()[i]) << "pixel " << i;
                else ASSERT_EQ(viaSpans.Bits()[i], ground.Bits()[i]) << "pixel " << i << " outside the spans";
                ASSERT_EQ(viaSpans.Bits()[i] & 0x00FFFFFFu, viaPlain.Bits()[i] & 0x00FFFFFFu) << "pixel " << i;
              }
          }
        }
  if (!ranVector) GTEST_SKIP() << "the processor has no vector tier";
}

// A caption is laid over the frame by our own kernel: every alpha and every frame byte
// give what cairo's OVER gives onto the frame (an RGB24 surface), alpha byte included,
// on rows of every length the kernel splits into blocks of eight and a tail.
TEST(ObjectBlend, CaptionOverGivesCairosBytes) {
  std::mt19937 rng(7);
  for (int alpha = 0; alpha <= 255; ++alpha) {
    const int w = 1 + alpha % 37;
    TBitmap32 src, frame;
    src.SetSize(w, 3);
    frame.SetSize(w, 3);
    for (int i = 0; i < w * 3; ++i) {
      frame.Bits()[i] = rng();
      // Premultiplied, as cairo draws glyphs; some pixels transparent.
      const uint32_t a = (i % 5 == 0) ? 0 : static_cast<uint32_t>(alpha), c = rng();
      uint32_t p = a << 24;
      for (int k = 0; k < 24; k += 8) p |= ((((c >> k) & 0xFF) * a + 127) / 255) << k;
      src.Bits()[i] = p;
    }
    TBitmap32 viaCairo(frame);
    cairo_surface_t* ss = CreateCairoSurface(src, true);
    cairo_surface_t* ds = CreateCairoSurface(viaCairo, false);
    cairo_t* cr = cairo_create(ds);
    cairo_set_source_surface(cr, ss, 0, 0);
    cairo_rectangle(cr, 0, 0, w, 3);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(ds);
    cairo_surface_destroy(ds);
    cairo_surface_destroy(ss);
    TBitmap32 ours(frame);
    for (int y = 0; y < 3; ++y) PremulOverRow(src.ScanLine(y), ours.ScanLine(y), w);
    for (int i = 0; i < w * 3; ++i)
      ASSERT_EQ(ours.Bits()[i], viaCairo.Bits()[i]) << "alpha " << alpha << " pixel " << i;
  }
}

TEST(PixelBlend, DivisionBy255IsExactForEveryProduct) {
  for (uint32_t v = 0; v <= 255 * 255; ++v) ASSERT_EQ(Div255(v), v / 255) << v;
}

// Sizes and places at the ends of their range draw what they cover without overflowing
// (undefined, and fatal to the sanitizer build): a caption of the largest font size, and
// a picture stretched from far left of the frame to the largest right edge.
TEST_F(OverlayTest, ExtremeSizesAndPlacesDrawWithoutOverflow) {
  for (const int32_t fontSize : {INT32_MAX, INT32_MIN, 0}) {
    SCOPED_TRACE(fontSize);
    TScene s(64, 48);
    auto t = std::make_unique<TTextObject>();
    t->SetData("");
    t->SetText({"Wide", "Word"});
    t->SetFontSize(fontSize);
    t->SetPosition(1);
    TTextObject* tp = s.Add(std::move(t));
    s.Frame();
    tp->SetCurrOpacity(255);
    EXPECT_EQ(s.Next().Width(), 64);
  }
  TScene s(64, 20);
  auto* o = s.Add(std::make_unique<TPictureProbe>(Numbered(200, 4), false));
  o->SetWidthSize(INT32_MAX);  // 200 columns drawn 4 billion wide: R saturates at INT_MAX
  s.Frame();
  o->PlaceCorner(-1000000000, 5);
  const TBitmap32& f = s.Next();
  // Millions of frame columns to a source column: the visible row shows one of them.
  EXPECT_NE(f.Pixel(0, 6) & 0xFFFFFFu, kGround & 0xFFFFFFu);
  EXPECT_EQ(f.Pixel(63, 6), f.Pixel(0, 6));
}

TEST_F(OverlayTest, CaptionPlacementAndOpacity) {
  struct Case {
    const char* name;
    int32_t position, opacity;
    int firstRowMin, firstRowMax;  // where the first changed row may be; -1: nothing changes
  } cases[] = {
      // The block ends above the bottom margin by the font's real extents: 768 - 15 less
      // one line cell (about 30 pixels) less two steps of 22.
      {"three lines at the bottom", 1, 255, 676, 692},
      {"top", 0, 255, 15, 25},
      {"out of range is drawn top centre", 42, 255, 15, 25},
      {"CurrOpacity 0 draws invisible text", 1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScene s(400, 768);
    auto t = std::make_unique<TTextObject>();
    t->SetData("");
    t->SetText({"Wide Word", "Another", "Third"});
    t->SetFontSize(20);
    t->SetPosition(c.position);
    t->SetColor(0x0000FF);  // red
    TTextObject* tp = s.Add(std::move(t));
    s.Frame();
    tp->SetCurrOpacity(c.opacity);
    const TBitmap32& f = s.Next();
    int first = -1, last = -1, minX = 400, maxX = -1;
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 400; ++x)
        if ((f.Pixel(x, y) & 0xFFFFFFu) != (kGround & 0xFFFFFFu)) {
          if (first < 0) first = y;
          last = y;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
    if (c.firstRowMin < 0) {
      EXPECT_EQ(first, -1);
      continue;
    }
    EXPECT_GE(first, c.firstRowMin);
    EXPECT_LE(first, c.firstRowMax);
    EXPECT_LT(last, 768 - 15);
    EXPECT_GT(last, first + 2 * 22);  // three lines 22 pixels apart
    EXPECT_NEAR((minX + maxX) / 2.0, 200, 12);  // centred
  }
}

// A caption keeps every pixel of its glyphs at all nine places on full-screen frames: the
// same ink wherever it stands, and all of it inside the 15-pixel margins (a bottom caption
// once lost the tail of its "y").
TEST(CaptionExtents, NoGlyphIsCutAtAnyPlace) {
  struct Size {
    int w, h;
  } sizes[] = {{1280, 800}, {1920, 1080}, {1024, 768}};
  for (const Size& sz : sizes) {
    std::vector<int> inks;
    for (int32_t position = 0; position <= 8; ++position) {
      SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " position " << position);
      TScene s(sz.w, sz.h);
      auto t = std::make_unique<TTextObject>();
      t->SetData("");
      t->SetText({"Moonlit bay", "jumpy Qg"});
      t->SetFont("DejaVu Sans");
      t->SetFontSize(28);
      t->SetPosition(position);
      t->SetColor(0xFFFFFF);
      s.Add(std::move(t));
      s.Frame();
      const TBitmap32& f = s.Next();
      int ink = 0, top = sz.h, bottom = -1, left = sz.w, right = -1;
      for (int y = 0; y < sz.h; ++y)
        for (int x = 0; x < sz.w; ++x)
          if ((f.Pixel(x, y) & 0xFFFFFFu) != (kGround & 0xFFFFFFu)) {
            ++ink;
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
          }
      ASSERT_GT(ink, 0);
      EXPECT_GE(top, 15);
      EXPECT_LT(bottom, sz.h - 15);
      EXPECT_GE(left, 15);
      EXPECT_LT(right, sz.w - 15);
      inks.push_back(ink);
    }
    for (int ink : inks) EXPECT_EQ(ink, inks[0]) << sz.w << "x" << sz.h;
  }
}

TEST_F(OverlayTest, ACaptionFadingInIsNotShownInTheFirstFrame) {
  // The first frame after InitRender comes before any motion step: a caption that fades
  // in is drawn at the fade's first alpha (nothing), one without a fade at full alpha.
  for (const TEffect appear : {eFade, eNone}) {
    SCOPED_TRACE(appear == eFade ? "fading in" : "no fade");
    TScene s(400, 300);
    auto t = std::make_unique<TTextObject>();
    t->SetData("");
    t->SetText({"Caption"});
    t->SetFontSize(40);
    t->SetPosition(2);
    t->SetColor(0xFFFFFF);
    t->SetAppearEffect(appear);
    t->SetAppearEffectDur(2);
    s.Add(std::move(t));
    s.Frame();
    const TBitmap32& f = s.Next();
    int changed = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) changed += (f.Pixel(x, y) & 0xFFFFFFu) != (kGround & 0xFFFFFFu);
    if (appear == eFade) {
      EXPECT_EQ(changed, 0);
    } else {
      EXPECT_GT(changed, 50);
    }
  }
}

TEST_F(OverlayTest, RestartingWhileObjectsMoveLeavesTheirThreadsAlone) {
  // The settings dialog's preview restarts the engine while the objects' threads step:
  // the frame each object plays in is handed over only once its thread is paused (the
  // thread sanitizer watches this test).
  TScene s(160, 120);
  s.project.Objects().SetThreaded(true);
  for (int i = 0; i < 4; ++i) {
    auto o = std::make_unique<TPictureProbe>(Numbered(8, 6), false);
    o->SetMotion(i % 2 ? mBounce : mAimless);
    o->SetMotionSpeed(5);
    o->SetResetPos(true);
    o->SetRedisplay(true);
    o->SetDisplayDurationType(ddOffscreen);
    o->SetOffScreenOpt(kAllEdges);
    s.Add(std::move(o));
  }
  for (int restart = 0; restart < 6; ++restart) {
    s.project.OrgWidth = restart % 2 ? 320 : 160;  // the design size changes with each restart
    s.Frame();
    for (int frame = 0; frame < 3; ++frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(12));
      s.Next();
    }
  }
  const TAnimObject& o = *s.project.Objects().Objects(0);
  EXPECT_EQ(o.ImgWidth(), 320);
  EXPECT_DOUBLE_EQ(o.WidthScale(), 0.5);
}
