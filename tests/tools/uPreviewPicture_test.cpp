// What the preview draws over a frame: the notice band keeps off the scene's captions.
#include <gtest/gtest.h>

#include "core/uBitmap32.h"
#include "tools/uPreviewPicture.h"

using namespace lumi;

namespace {

// Rows whose every pixel is darker than the grey the frame was filled with.
int DarkRows(const TBitmap32& f, int from, int to) {
  int rows = 0;
  for (int y = from; y < to; ++y) {
    bool dark = true;
    for (int x = 0; x < f.Width() && dark; ++x) dark = (f.Pixel(x, y) & 0xFF) < 0x60;
    rows += dark;
  }
  return rows;
}

TEST(PreviewNotice, TheBandKeepsOffACaptionAtTheBottom) {
  struct TCase {
    const char* what;
    std::vector<TRect> captions;
    bool atTop;
  };
  const TCase cases[] = {
      {"no caption", {}, false},
      {"a caption at the top", {{100, 10, 300, 40}}, false},
      {"a caption at the bottom", {{100, 250, 300, 290}}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap32 f(400, 300);
    f.Clear(0xFFC0C0C0u);
    tool::DrawNotice(f, {"[Wave0] Amp: 'x' is not an integer"}, true, c.captions);
    const int top = DarkRows(f, 0, 40), bottom = DarkRows(f, 260, 300);
    EXPECT_EQ(top > 5, c.atTop) << top << " dark rows at the top";
    EXPECT_EQ(bottom > 5, !c.atTop) << bottom << " dark rows at the bottom";
  }
}

}  // namespace
