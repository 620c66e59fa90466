// Text wrapped to a width in a real font: every line fits, no word is lost or reordered,
// line breaks hold, and a long path is broken inside rather than left sticking out.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "core/uTextWrap.h"

using namespace lumi;

namespace {

struct TContext {
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* Cr = cairo_create(Surface);
  TContext() {
    cairo_select_font_face(Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 16);
  }
  ~TContext() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

std::string Joined(const std::vector<std::string>& lines, const char* glue) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? glue : "") + lines[i];
  return s;
}

TEST(TextWrap, LinesFitAndKeepEveryWordInOrder) {
  TContext c;
  const std::string text = "[Wave0] Amp: 250 is out of its range 0..100; the wave plays with 100 instead";
  // Widths every word fits in (narrower ones break words: see below).
  for (double width : {90.0, 150.0, 300.0, 2000.0}) {
    const std::vector<std::string> lines = WrapText(c.Cr, text, width);
    SCOPED_TRACE(width);
    for (const std::string& l : lines) EXPECT_LE(TextAdvance(c.Cr, l), width) << l;
    EXPECT_EQ(Joined(lines, " "), text);
  }
  EXPECT_EQ(WrapText(c.Cr, text, 2000).size(), 1u);
  EXPECT_EQ(WrapText(c.Cr, "", 100), std::vector<std::string>{""});
}

TEST(TextWrap, ALineBreakStartsANewLine) {
  TContext c;
  EXPECT_EQ(WrapText(c.Cr, "first\nsecond line", 2000), (std::vector<std::string>{"first", "second line"}));
}

// A path wider than the width: broken after a '/' when that fits, and never inside a
// character of more than one byte.
TEST(TextWrap, ALongWordIsBrokenInsideNeverMidCharacter) {
  TContext c;
  const std::string path = "/home/somebody/.local/share/screensavers/évening/Ĺake-Copy-Of-A-Copy-Of-A-Copy.scr";
  const std::vector<std::string> lines = WrapText(c.Cr, path, 120);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(Joined(lines, ""), path);
  for (const std::string& l : lines) {
    EXPECT_LE(TextAdvance(c.Cr, l), 120) << l;
    EXPECT_TRUE(Utf8CharStart(l, 0)) << l;
  }
  bool atSlash = false;
  for (size_t i = 0; i + 1 < lines.size(); ++i) atSlash = atSlash || lines[i].back() == '/';
  EXPECT_TRUE(atSlash);
}

}  // namespace
