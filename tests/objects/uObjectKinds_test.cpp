// The image, GIF and caption kinds: loading, key colours, per-pixel alpha, the GIF's
// frames and speed, and bad files that must not stop a scene.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "codecs/uGifImage.h"
#include "core/uErrors.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "objects/uAnimImgObject.h"
#include "objects/uAnimObject.h"
#include "objects/uGifObject.h"
#include "objects/uGifPainter.h"
#include "objects/uImgObject.h"
#include "objects/uObjectPictures_support.h"
#include "objects/uTextObject.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestTime.h"

using namespace lumi;
using lumi::test::TTempDir;

namespace {

// Shared ground for the object tests: the tick stands at 5000 until a test moves it, and files go
// to a temporary directory. The usual path is to save a picture or GIF, call Prepare, override
// single settings, call Play and then read pixels back from the object.
class KindTest : public ::testing::Test {
protected:
  test::TFixedTime FTime{{.Tick = 5000, .Randomize = 3}};
  // A template so that the setters run on the concrete image or GIF type. Settings a test wants to
  // differ, such as SetThreaded(true), have to follow this call or they are overwritten.
  template <typename T>
  void Prepare(T& o, const std::string& file) {
    o.SetData("");
    // With threading off the frames of a GIF change only inside the test's own LatchFrame calls,
    // which keeps the results independent of scheduling.
    o.SetThreaded(false);
    o.SetFilename(file);
    o.SetDisplayRect({0, 0, 100, 100});
    // The sizes are percentages, not pixels: at 100 a picture 3 pixels wide gives an ObjWidth of
    // 3.
    o.SetImgWidth(100);
    o.SetImgHeight(100);
  }
  // Must stay declared before FData, whose initialiser reads FTemp.Path(). Members are destroyed
  // in reverse order, so the environment guard also goes before the directory it points into.
  TTempDir FTemp;
  lumi::test::TEnvGuard FData{"XDG_DATA_HOME", FTemp.Path() + "data"};
};

// A small picture whose pixels tell their place; alpha grows along the row.
TBitmap32 Picture(int w, int h) {
  TBitmap32 b(w, h);
  // The shift keeps only the low 8 bits of the alpha, so it wraps: in row 0, x = 12 gives 250 and
  // x = 13 gives 270 - 256 = 14. In the 40 x 3 picture used below no two pixels share an alpha, so
  // reading the wrong column or row is noticed.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, (static_cast<uint32_t>(10 + 20 * x + y) << 24) | 0x102030u | static_cast<uint32_t>(x << 16) | static_cast<uint32_t>(y));
  return b;
}

// Exposes the position so a test can place a loaded object.
class TImgProbe : public TImgObject {
public:
  void PlaceLeft(double anchor) { SetDblLeft(anchor); }
};

}  // namespace

TEST(ObjectOpacity, OpacityToAlphaTable) {
  // Each step is worth 25.5, and halves go to the even neighbour: 1 gives 25.5 and becomes 26,
  // while 3 gives 76.5 and becomes 76. Rounding halves up would break the entries for 3 and 7.
  const int32_t expected[11] = {0, 26, 51, 76, 102, 128, 153, 178, 204, 230, 255};
  for (int32_t o = 0; o <= 10; ++o) EXPECT_EQ(TAnimObject::OpacityToAlpha(o), expected[o]) << "Opacity " << o;
  // Values outside 0 to 10 are clamped to the ends of the table.
  EXPECT_EQ(TAnimObject::OpacityToAlpha(-3), 0);
  EXPECT_EQ(TAnimObject::OpacityToAlpha(14), 255);
}

TEST(ObjectGif, AnimSpeedTable) {
  // Up to 10 a step is worth 10 percent; above that it is worth 50, so 20 gives 100 + 10 * 50 =
  // 600. The cap of 1000 is reached exactly at 28, and negative speeds count as 0, which holds the
  // animation still.
  struct Case {
    int32_t speed, percent;
  } cases[] = {{0, 0}, {1, 10}, {5, 50}, {10, 100}, {11, 150}, {20, 600}, {27, 950}, {28, 1000}, {100, 1000}, {-4, 0}};
  for (const Case& c : cases) EXPECT_EQ(TGifObject::AnimSpeedPercent(c.speed), c.percent) << "AnimSpeed " << c.speed;
}

TEST_F(KindTest, WhiteKeyInABmp) {
  TBitmap32 pic(3, 2);
  // White also fills the bottom-left pixel, which is where ttAuto takes its key colour from.
  pic.Clear(0xFFFFFFFF);
  pic.SetPixel(1, 0, 0xFF102030);
  pic.SetPixel(2, 1, 0xFF405060);
  const std::string file = FTemp / "key.bmp";
  test::SavePicture(file, pic, "bmp", false);
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "Transparent" : "not Transparent");
    TImgObject o;
    Prepare(o, file);
    o.SetTransparent(transparent);
    o.SetTransparentType(ttAuto);
    o.Play();
    // Stops here if the file did not load, since the colour checks below would then say nothing
    // about the key.
    ASSERT_EQ(o.ObjWidth(), 3);
    // The key colour is determined even when the object is not transparent; the Transparent flag
    // only decides whether PixelCombine skips it.
    EXPECT_EQ(o.BackgroundColor(), 0xFFFFFFFFu);
    TColor32 b = 0xFF000000;
    o.PixelCombine(0xFFFFFFFF, b, 255);
    EXPECT_EQ(b, transparent ? 0xFF000000u : 0xFFFFFFFFu);
    b = 0xFF000000;
    o.PixelCombine(0xFF405060, b, 255);
    EXPECT_EQ(b, 0xFF405060u);
  }
}

TEST_F(KindTest, PngAlphaPerPixelMirroredAndBeyondTheLeftEdge) {
  const TBitmap32 pic = Picture(40, 3);
  const std::string file = FTemp / "alpha.png";
  test::SavePicture(file, pic, "png", true);
  struct Case {
    const char* name;
    int32_t opacity;
    bool flip;
    int32_t intLeft;  // 0 or negative
  } cases[] = {
      {"Opacity 10", 10, false, 0}, {"Opacity 5", 5, false, 0}, {"mirrored", 10, true, 0}, {"IntLeft -20", 10, false, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImgProbe o;
    Prepare(o, file);
    o.SetTransparentType(ttGif);  // the file's own alpha
    o.SetOpacity(c.opacity);
    o.Play();
    ASSERT_TRUE(o.Png());
    ASSERT_TRUE(o.PngHasAlpha());
    ASSERT_TRUE(o.UsesPixelAlpha());
    EXPECT_FALSE(o.SkipsKeyColor());
    o.PlaceLeft(20 + c.intLeft);  // Left = anchor - 20 at scale 1
    ASSERT_EQ(o.IntLeft(), c.intLeft);
    o.SetFlip(c.flip);
    // The master alpha scales the alpha of the file: at Opacity 5 it is 128, so a stored alpha of
    // 10 becomes 10 * 128 / 255 = 5, with the fraction cut off.
    const uint32_t master = static_cast<uint32_t>(TAnimObject::OpacityToAlpha(c.opacity));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 40 + c.intLeft; ++x) {
        // Maps an object column back to the source column. With IntLeft -20, x = 0 reads column
        // 20; mirrored, x = 0 reads column 39. The loop bound shrinks by the same 20 columns, so
        // px stays within 0 to 39.
        int px = x - c.intLeft;
        if (c.flip) px = 39 - px;
        // Starts at a value no alpha can have, so a call that leaves its output untouched fails
        // the comparison.
        TColor32 a = 999;
        o.PixelGetAlpha(x, y, a);
        ASSERT_EQ(a, (pic.Pixel(px, y) >> 24) * master / 255) << x << "," << y;
      }
    TColor32 first = 0;
    o.PixelGetAlpha(0, 0, first);
    // Checks the clipped case once more without the mapping above: column 20 of row 0 holds 410 -
    // 256 = 154, and the master alpha of 255 leaves it unchanged.
    if (c.intLeft == -20) {
      EXPECT_EQ(first, pic.Pixel(20, 0) >> 24);
    }
  }
}

TEST_F(KindTest, PngWithAutoKeySkipsItsBottomLeftPixel) {
  TBitmap32 pic = Picture(4, 3);
  pic.SetPixel(2, 0, pic.Pixel(0, 2));
  const std::string file = FTemp / "auto.png";
  test::SavePicture(file, pic, "png", true);
  TImgObject o;
  Prepare(o, file);
  o.SetTransparentType(ttAuto);
  o.SetOpacity(9);
  o.Play();
  // A key colour and per-pixel alpha exclude each other here: choosing ttAuto turns off the alpha
  // of the file although the PNG carries one.
  EXPECT_TRUE(o.SkipsKeyColor());
  EXPECT_FALSE(o.UsesPixelAlpha());
  // The key is the whole stored pixel including its alpha, here 12, not just its colour.
  EXPECT_EQ(o.BackgroundColor(), pic.Pixel(0, 2));
  EXPECT_EQ(o.MasterAlpha(), 230);
  TColor32 a = 0;
  // This pixel has an alpha of 31 in the file, yet the object's master alpha for Opacity 9 is
  // returned.
  o.PixelGetAlpha(1, 1, a);
  EXPECT_EQ(a, 230u);
  TColor32 b = 0x11223344;
  o.PixelCombine(pic.Pixel(0, 2), b, 230);
  EXPECT_EQ(b, 0x11223344u);
}

TEST_F(KindTest, ManualKeyTakesTheStoredWindowsColour) {
  TBitmap32 pic(2, 2);
  pic.Clear(0xFF0000FF);  // blue
  const std::string file = FTemp / "blue.bmp";
  test::SavePicture(file, pic, "bmp", false);
  TImgObject o;
  Prepare(o, file);
  o.SetTransparentType(ttManual);
  // The stored form has red in the low byte, so red and blue change places on the way to the
  // bitmap's format, and the alpha becomes FF to match an opaque pixel.
  o.SetTransparentColor(0x00FF0000);  // BBGGRR: blue
  o.Play();
  EXPECT_EQ(o.BackgroundColor(), 0xFF0000FFu);
}

TEST_F(KindTest, BadPicturesAreSkippedAndTheObjectDrawsNothing) {
  const std::string broken = FTemp / "broken.png";
  // The signature is intact, so the failure comes from what follows it and not from an unknown
  // file type.
  test::WriteFile(broken, std::string("\x89PNG\r\n\x1a\n", 8) + "not a png");
  // An IHDR claiming 100000 x 100000 pixels (the CRC is not checked before the size).
  std::string huge("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00", 29);
  // Fills the place of the CRC. The lengths are passed explicitly because the zero bytes would
  // otherwise end the strings early.
  huge += std::string("\x00\x00\x00\x00", 4);
  const std::string hugeFile = FTemp / "huge.png";
  test::WriteFile(hugeFile, huge);
  for (const std::string& f : {broken, hugeFile, FTemp / "missing.png"}) {
    SCOPED_TRACE(f);
    TImgObject o;
    Prepare(o, f);
    // Play has to absorb the failure itself; the object stays usable with an empty bitmap and zero
    // width, so the rest of a scene can go on.
    EXPECT_NO_THROW(o.Play());
    EXPECT_TRUE(o.Bmp().Empty());
    EXPECT_EQ(o.ObjWidth(), 0);
  }
}

// ---------------------------------------------------------------- GIF

TEST_F(KindTest, SingleFrameGifShowsItsFrameWithoutAPainter) {
  const std::string file = FTemp / "one.gif";
  // After the indices comes the transparent index, with -1 for none; the last number is the delay
  // in hundredths of a second. The frame is one column narrower than the screen, which leaves
  // column 2 uncovered.
  test::TTestGifFrame f{0, 0, 2, 2, {0, 1, 1, 0}, 1, 0, 10};
  test::SaveGif(file, 3, 2, {0xFF0000, 0x00FF00}, {f}, -1);
  TGifObject o;
  Prepare(o, file);
  o.Play();
  ASSERT_EQ(o.ObjWidth(), 3);
  // Holds although Prepare turned threading off and there is only one frame, so ThreadRunning must
  // not be read as proof of a separate painter thread.
  EXPECT_TRUE(o.ThreadRunning());
  EXPECT_EQ(o.Bmp().Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(o.Bmp().Pixel(1, 0), TGifObject::kKeyColor);  // index 1 is transparent
  EXPECT_EQ(o.Bmp().Pixel(2, 0), TGifObject::kKeyColor);  // outside the frame
  TColor32 b = 0x12345678;
  // Transparent and uncovered pixels are stored as kKeyColor, and PixelCombine leaves the
  // destination alone when it meets that value.
  o.PixelCombine(TGifObject::kKeyColor, b, 255);
  EXPECT_EQ(b, 0x12345678u);
  o.PixelCombine(0xFFFF0000, b, 255);
  EXPECT_EQ(b, 0xFFFF0000u);
}

TEST_F(KindTest, GifTransparencyFollowsTheTransparentType) {
  const std::string file = FTemp / "t.gif";
  // The frames differ on purpose: the first names index 2 as transparent and has it at its bottom
  // left, the second is opaque and consists of index 1 only. A key applied to both is thus
  // distinguishable from the settings of the file.
  std::vector<test::TTestGifFrame> frames = {{0, 0, 2, 2, {0, 1, 2, 0}, 2, 0, 10}, {0, 0, 2, 2, {1, 1, 1, 1}, -1, 0, 10}};
  test::SaveGif(file, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF}, frames, 0);
  struct Case {
    const char* name;
    TTransparentType type;
    int32_t manual;
    bool transparent;
    int32_t index0, index1;  // -1: the frame is opaque
  } cases[] = {
      {"ttGif keeps the file's own", ttGif, 0, true, 2, -1},
      {"ttAuto: the first frame's bottom-left colour", ttAuto, 0, true, 2, 2},
      {"ttManual, a colour of the table", ttManual, 0x00FF00, true, 1, 1},  // BBGGRR green
      {"ttManual, a colour not in the table", ttManual, 0x123456, true, -1, -1},
      {"not Transparent", ttGif, 0, false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGifObject o;
    Prepare(o, file);
    o.SetTransparentType(c.type);
    o.SetTransparentColor(c.manual);
    o.SetTransparent(c.transparent);
    o.Play();
    ASSERT_NE(o.Gif(), nullptr);
    ASSERT_EQ(o.Gif()->Frames.size(), 2u);
    // Folds the flag and the index into one number, because the index has no meaning while the
    // flag is off. A manual colour missing from the table also removes the first frame's own
    // transparency.
    const int32_t got[2] = {o.Gif()->Frames[0].Transparent ? o.Gif()->Frames[0].TransparentIndex : -1,
                            o.Gif()->Frames[1].Transparent ? o.Gif()->Frames[1].TransparentIndex : -1};
    EXPECT_EQ(got[0], c.index0);
    EXPECT_EQ(got[1], c.index1);
    o.Stop();
  }
}

TEST_F(KindTest, GifAutoKeyTakesEachFramesOwnLastRow) {
  // An optimised GIF: frames smaller than the screen. ttAuto keys each frame with the
  // first frame's pixel at column 0 of that frame's last row (height - 1).
  const std::string file = FTemp / "opt.gif";
  // Column 0 of the first frame, rows 0..3: red, green, blue, white (indices 0..3).
  const std::vector<uint8_t> first = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  std::vector<test::TTestGifFrame> frames = {
      {0, 0, 4, 4, first, 3, 0, 10},                  // height 4: row 3, white
      {1, 0, 2, 2, {0, 1, 2, 3}, 0, 0, 10},           // height 2: row 1, green
      {0, 1, 3, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 0, 0, 10},  // height 3: row 2, blue
      {2, 3, 1, 1, {3}, 0, 0, 10},                    // height 1: row 0, red
  };
  test::SaveGif(file, 4, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, frames, 0);
  TGifObject o;
  Prepare(o, file);
  o.SetTransparentType(ttAuto);
  o.SetTransparent(true);
  o.Play();
  ASSERT_NE(o.Gif(), nullptr);
  ASSERT_EQ(o.Gif()->Frames.size(), 4u);
  // Frame 1 shows that the first frame's pixels count: its own last row starts with index 2, but
  // row 1 of the first frame gives 1. Frame 3 shows that the offset is ignored: it sits at row 3,
  // yet its height of 1 selects row 0, hence 0.
  const int32_t expected[4] = {3, 1, 2, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_TRUE(o.Gif()->Frames[i].Transparent);
    EXPECT_EQ(o.Gif()->Frames[i].TransparentIndex, expected[i]);
  }
  o.Stop();
}

TEST(GifAnimator, FramesDelaysDisposalAndLoops) {
  TGifImage gif;
  gif.Width = 2;
  gif.Height = 1;
  gif.GlobalColors = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  TGifFrame a;
  a.Width = 2;
  a.Height = 1;
  a.Indices = {0, 0};
  a.DelayCs = 10;
  // Disposal 2 clears the area of the frame once its time is over, which is why the left pixel
  // turns to the key colour when the second frame, covering only the right one, appears.
  a.Disposal = 2;
  TGifFrame b;
  b.Left = 1;
  b.Width = 1;
  b.Height = 1;
  b.Indices = {2};
  b.DelayCs = 20;
  gif.Frames = {a, b};
  gif.LoopCount = 1;  // two plays in all
  const TColor32 key = TGifObject::kKeyColor, red = 0xFFFF0000, blue = 0xFF0000FF;
  // One play lasts 100 + 200 = 300 ms and a frame begins exactly on its boundary. The speed scales
  // the time: at 200 percent, 50 ms count as 100 and show the second frame; at 50 percent, 150 ms
  // count as 75 and still show the first.
  struct Case {
    int32_t percent;
    int64_t atMs;
    TColor32 left, right;
  } cases[] = {
      {100, 0, red, red},     {100, 99, red, red},    {100, 100, key, blue},  {100, 299, key, blue},
      {100, 300, red, red},   {100, 400, key, blue},  {100, 5000, key, blue},  // the last play ends on its last frame
      {200, 50, key, blue},   {50, 150, red, red},    {0, 5000, red, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.percent) + "% at " + std::to_string(c.atMs) + " ms");
    // A new animator per case makes AdvanceTo jump there in one call, so frames passed on the way
    // must still be disposed of and drawn correctly.
    TGifAnimator an;
    an.Reset(gif, c.percent, key);
    an.AdvanceTo(c.atMs);
    EXPECT_EQ(an.Canvas().Pixel(0, 0), c.left);
    EXPECT_EQ(an.Canvas().Pixel(1, 0), c.right);
  }
}

TEST_F(KindTest, TwoFrameGifPlaysOnTheTickClockWhenSteppedByItsCaller) {
  const std::string file = FTemp / "two.gif";
  std::vector<test::TTestGifFrame> frames = {{0, 0, 1, 1, {0}, -1, 0, 10}, {0, 0, 1, 1, {1}, -1, 0, 10}};
  test::SaveGif(file, 1, 1, {0xFF0000, 0x00FF00}, frames, 0);
  TGifObject o;
  Prepare(o, file);
  o.Play();
  o.LatchFrame();
  EXPECT_EQ(o.Bmp().Pixel(0, 0), 0xFFFF0000u);
  // 100 ms is exactly one frame's delay of 10 hundredths. The second step passes the end of the
  // play and returns to the first frame.
  AdvanceFakeTick(100);
  o.LatchFrame();
  EXPECT_EQ(o.Bmp().Pixel(0, 0), 0xFF00FF00u);
  AdvanceFakeTick(100);
  o.LatchFrame();
  EXPECT_EQ(o.Bmp().Pixel(0, 0), 0xFFFF0000u);
  o.Stop();
}

TEST_F(KindTest, ThreadedGifPainterHandsOverFrames) {
  // The fixture's tick does not move by itself, so the painter needs the real clock to reach the
  // next frame.
  UseRealClock();
  const std::string file = FTemp / "fast.gif";
  std::vector<test::TTestGifFrame> frames = {{0, 0, 1, 1, {0}, -1, 0, 2}, {0, 0, 1, 1, {1}, -1, 0, 2}};
  test::SaveGif(file, 1, 1, {0xFF0000, 0x00FF00}, frames, 0);
  TGifObject o;
  Prepare(o, file);
  o.SetThreaded(true);
  o.Play();
  bool red = false, green = false;
  // Each colour is remembered across polls because one latched frame shows only one of them. The
  // loop ends as soon as both were seen, and otherwise gives up after about 20 seconds of
  // sleeping.
  for (int i = 0; i < 4000 && !(red && green); ++i) {
    o.LatchFrame();
    red = red || o.Bmp().Pixel(0, 0) == 0xFFFF0000u;
    green = green || o.Bmp().Pixel(0, 0) == 0xFF00FF00u;
    SleepMs(5);
  }
  EXPECT_TRUE(red && green);
  o.Stop();
  EXPECT_FALSE(o.ThreadRunning());
}

TEST_F(KindTest, OversizedAndBrokenGifsShowNothing) {
  // A logical screen of 100000 x 100000 pixels, refused before anything is allocated.
  std::string huge("GIF89a\xa0\x86\xa0\x86\x00\x00\x00;", 14);
  const std::string hugeFile = FTemp / "huge.gif";
  test::WriteFile(hugeFile, huge);
  const std::string broken = FTemp / "broken.gif";
  // Ends inside the screen header, so the size cannot be read completely.
  test::WriteFile(broken, "GIF89a\x02\x00");
  for (const std::string& f : {hugeFile, broken}) {
    SCOPED_TRACE(f);
    TGifObject o;
    Prepare(o, f);
    EXPECT_NO_THROW(o.Play());
    EXPECT_TRUE(o.Bmp().Empty());
    EXPECT_EQ(o.ObjWidth(), 0);
  }
}

// Every screen-sized canvas of a GIF object counts against its budget, and no side may
// exceed what can be shown: a file of a few hundred bytes declaring a huge screen, or an
// LZW bomb of huge frames, is refused with a warning naming the file and draws nothing.
// Played in a child whose address space is capped far below what the refused files
// would take.
TEST_F(KindTest, GifCanvasesAndFramesStayWithinTheBudget) {
  const std::vector<uint32_t> colors = {0xFF0000, 0x00FF00};
  const test::TTestGifFrame dot{0, 0, 1, 1, {1}, -1, 0, 10};
  const auto big = [](int side) { return test::TTestGifFrame{0, 0, side, side, std::vector<uint8_t>(size_t(side) * side, 0), -1, 0, 10}; };
  // A canvas takes 4 bytes per pixel: five of 4096 x 4096 come to 320 MB and are refused, five of
  // 2000 x 2000 to 80 MB and play. The third case has a tiny screen, so only a check of the frame
  // sizes can catch it.
  struct Case {
    const char* name;
    int width, height;
    std::vector<test::TTestGifFrame> frames;
    const char* refusal;  // nullptr: plays
  } cases[] = {
      {"a 16384 x 4096 screen", 16384, 4096, {dot}, "larger than the 4096 x 4096 that can be shown"},
      {"an animation whose five canvases pass 256 MB", 4096, 4096, {dot, dot}, "would take more than 256 MB"},
      {"two 5600 x 5600 frames on a small screen", 64, 64, {big(5600), big(5600)}, "frame size 5600 x 5600"},
      {"an animation whose canvases fit", 2000, 2000, {dot, dot}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = FTemp / "g.gif";
    test::SaveGif(file, c.width, c.height, colors, c.frames, 0);
    // The child process takes the address space cap, leaving this one unaffected. It exits with 0
    // when the object is shown or refused as expected, and the refusal text is matched against its
    // error output. Stop comes before std::exit, which does not destroy local objects.
    EXPECT_EXIT(
        {
          test::CapAddressSpace(192u << 20);
          TGifObject o;
          Prepare(o, file);
          o.Play();
          const bool shown = !o.Bmp().Empty();
          o.Stop();
          std::exit(shown == (c.refusal == nullptr) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), c.refusal ? std::string("g\\.gif: .*") + c.refusal : std::string());
  }
}

// The GIFs of one process share a budget: a scene of three large ones keeps the two that
// fit and leaves the third out with a warning, and what a GIF held is free again once it
// goes (also when it was refused).
TEST_F(KindTest, AllGifsOfTheProcessShareOneBudget) {
  const std::string file = FTemp / "g.gif";
  const test::TTestGifFrame dot{0, 0, 1, 1, {1}, -1, 0, 10};
  test::SaveGif(file, 3500, 3500, {0xFF0000, 0x00FF00}, {dot, dot}, 0);  // 5 canvases: 245 MB
  // Taken as a baseline so that the checks do not depend on what else the process already holds.
  const int64_t before = TGifImage::ProcessReservedBytes();
  {
    TGifImage a, b, c;
    a.LoadFromFile(file);
    b.LoadFromFile(file);
    // A lower bound, since a GIF may reserve more than its five canvases.
    EXPECT_GE(a.ReservedBytes(), 5 * int64_t{3500} * 3500 * 4);
    EXPECT_EQ(TGifImage::ProcessReservedBytes(), before + a.ReservedBytes() + b.ReservedBytes());
    try {
      // Each file alone stays below the 256 MB limit, so only the shared one can refuse: three
      // would need 735 MB. Unlike Play, LoadFromFile reports this by throwing.
      c.LoadFromFile(file);
      ADD_FAILURE() << "a third GIF of 245 MB fits in 512 MB";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find("g.gif: the GIFs of the scene would take more than 512 MB"), std::string::npos)
          << e.what();
    }
    // A failed load must give back what it had reserved and keep no frames, or the total after
    // this block would not return to the baseline.
    EXPECT_EQ(c.ReservedBytes(), 0);
    EXPECT_TRUE(c.Frames.empty());
  }
  EXPECT_EQ(TGifImage::ProcessReservedBytes(), before);
}

TEST_F(KindTest, CaptionInitIgnoresItsStoredOpacity) {
  TTextObject t;
  t.SetData("");
  t.SetThreaded(false);
  t.SetOpacity(3);
  // CurrOpacity runs from 0 to 255 and stays 0 until Play, whatever Opacity on its scale of 0 to
  // 10 was set to.
  EXPECT_EQ(t.CurrOpacity(), 0);
  t.Play();
  EXPECT_EQ(t.CurrOpacity(), 255);
  // Play replaces the stored 3 itself, not just the value used for drawing.
  EXPECT_EQ(t.Opacity(), 10);
}
