// The reason a screensaver cannot play, drawn into its window at every size.
#include "player/uMessagePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace lumi {
namespace {

TEST(MessagePicture, TheReasonIsDrawnCentredAtEverySize) {
  const std::string reason =
      "/home/me/savers/Lake.scr: the project cannot be loaded: picture count 44768 exceeds the remaining 22058 bytes";
  struct Case {
    int w, h;
  } cases[] = {{152, 112}, {320, 200}, {1024, 768}, {1920, 1080}, {2560, 600}, {400, 1600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    TBitmap32 bmp(c.w, c.h);
    bmp.Clear(0xFF808080u);
    DrawMessagePicture(bmp, "This screensaver cannot play", reason);
    int lit = 0, left = c.w, right = -1, top = c.h, bottom = -1;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const TColor32 p = bmp.Pixel(x, y) & 0x00FFFFFFu;
        if (p == 0) continue;
        ++lit;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    // Text on black, and not a few stray pixels: letters cover a fair share of their box.
    ASSERT_GT(lit, c.w * c.h / 400);
    EXPECT_LT(lit, c.w * c.h / 3);
    // Inside the window with a margin, and centred.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, c.w - 1);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, c.h - 1);
    EXPECT_NEAR((left + right) / 2.0, c.w / 2.0, c.w * 0.08);
    EXPECT_NEAR((top + bottom) / 2.0, c.h / 2.0, c.h * 0.15);
  }
}

// Lit pixels in column x (anything but black).
static int LitInColumn(const TBitmap32& bmp, int x) {
  int n = 0;
  for (int y = 0; y < bmp.Height(); ++y) n += (bmp.Pixel(x, y) & 0x00FFFFFFu) != 0;
  return n;
}

// A reason that is one long path with no space (what a failed load says) is broken inside
// the path, not drawn across both edges of a small screen.
TEST(MessagePicture, ALongPathIsBrokenNotCut) {
  const std::string reason =
      "/home/somebody/.local/share/screensavers/collections/evening/Broken-Lake-Copy-Of-A-Copy.scr:"
      "/the/bundle/of/this/file/is/truncated/and/its/header/names/files/that/are/not/there";
  TBitmap32 bmp(800, 600);
  DrawMessagePicture(bmp, "This screensaver cannot play", reason);
  EXPECT_EQ(LitInColumn(bmp, 0), 0);
  EXPECT_EQ(LitInColumn(bmp, 1), 0);
  EXPECT_EQ(LitInColumn(bmp, 798), 0);
  EXPECT_EQ(LitInColumn(bmp, 799), 0);
}

// The box of a program window fits the screen, is centred on it, and its lines fit the
// box, at every screen size; a text too long for the height ends in "...".
TEST(MessagePicture, TheMessageBoxFitsTheScreen) {
  const std::string path = "/home/somebody/savers/Broken.exe";
  std::string reason = path + ": the project cannot be loaded: picture count 44768 exceeds the remaining 22058 "
                              "bytes of the file /tmp/lumivale-run.AbCdEf/ZQHeader.dat/and/more/parts/of/a/path";
  std::string huge;
  for (int i = 0; i < 400; ++i) huge += "word" + std::to_string(i) + " ";
  struct Case {
    int w, h;
    const std::string* text;
  } cases[] = {{1280, 800, &reason}, {800, 600, &reason}, {640, 480, &reason}, {320, 240, &reason},
               {1920, 1080, &huge}, {800, 600, &huge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.text->size());
    const TMessageBoxLayout l = LayoutMessageBox(*c.text, c.w, c.h);
    EXPECT_GE(l.X, 0);
    EXPECT_GE(l.Y, 0);
    EXPECT_LE(l.X + l.W, c.w);
    EXPECT_LE(l.Y + l.H, c.h);
    EXPECT_LE(l.W, c.w * 6 / 10 + 1);
    EXPECT_LE(std::abs(2 * l.X + l.W - c.w), 1);
    EXPECT_LE(std::abs(2 * l.Y + l.H - c.h), 1);
    ASSERT_FALSE(l.Lines.empty());
    EXPECT_GE(l.Lines.size(), 2u);
    // The face: nothing drawn in the margins at the left and right.
    TBitmap32 face(l.W, l.H);
    DrawMessageBox(face, l);
    for (int x : {0, 1, l.W - 2, l.W - 1}) {
      for (int y = 0; y < l.ButtonY; ++y) ASSERT_EQ(face.Pixel(x, y), 0xFFE8E8E8u) << x << "," << y;
    }
    if (c.text == &huge) {
      EXPECT_EQ(l.Lines.back().substr(l.Lines.back().size() - 3), "...");
    }
    // Every word of the reason is there, in order, where the screen is tall enough.
    if (c.text == &reason && c.w >= 640) {
      std::string joined;
      for (const std::string& line : l.Lines) joined += line;
      std::string squeezed;
      for (char ch : reason) {
        if (ch != ' ') squeezed += ch;
      }
      std::string joinedSqueezed;
      for (char ch : joined) {
        if (ch != ' ') joinedSqueezed += ch;
      }
      EXPECT_EQ(joinedSqueezed, squeezed);
    }
  }
}

}  // namespace
}  // namespace lumi
