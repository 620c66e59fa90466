/*
 * Pins the mask codec in both directions, with worked arrays for each and random masks sent
 * through the pair of them. An encoded mask is an integer array: width, height, then one word per
 * run, holding the run's length times ten plus its palette index, so 31 is three pixels of index
 * 1. Runs follow the pixels row by row and may cross a row end. Unlisted colours share index 0
 * with black, so encoding loses them, and the random masks are drawn from palette colours alone.
 */
#include "codecs/uMaskCodec.h"

#include <gtest/gtest.h>

#include <random>

#include "core/uErrors.h"

namespace lumi {
namespace {

// Top bytes are zero because the palette lookup compares the whole 32-bit value. White is the odd
// one out: it is not in the palette and serves as an unlisted colour.
constexpr TColor32 kBlue = 0x000000FF, kMagenta = 0x00FF00FF, kRed = 0x00FF0000, kYellow = 0x00FFFF00,
                   kGreen = 0x0000FF00, kCyan = 0x0000FFFF, kWhite = 0x00FFFFFF;

// Pixels are given row by row from the top left; px must hold no more than w * h values, as the
// loop is bounded by px alone.
TBitmap32 MaskOf(int w, int h, std::vector<TColor32> px) {
  TBitmap32 b(w, h);
  for (size_t i = 0; i < px.size(); ++i) b.Bits()[i] = px[i];
  return b;
}

TEST(MaskPalette, IndexAndColourBothWays) {
  // A colour's position in this array is its palette index.
  const TColor32 colours[] = {0, kBlue, kMagenta, kRed, kYellow, kGreen, kCyan};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(MaskColorToIndex(colours[i]), i);
    EXPECT_EQ(MaskIndexToColor(i), colours[i]);
  }
  // All 32 bits count: a palette colour with a non-zero top byte is dry land.
  EXPECT_EQ(MaskColorToIndex(0xFF0000FFu), 0);
  EXPECT_EQ(MaskColorToIndex(kWhite), 0);
  // 7 to 9 can turn up as the last digit of a run word, so they need an answer too: black, like
  // any other index outside 0..6 tried here.
  for (int i : {7, 8, 9, -1, 100}) EXPECT_EQ(MaskIndexToColor(i), 0u) << i;
}

struct TEncodeCase {
  const char* Name;
  int W, H;
  std::vector<TColor32> Pixels;
  std::vector<int32_t> Words;
};

// Runs are split on raw pixel values before the palette lookup: white followed by two pixels of
// 0x00123456 gives 10 and 20, not 30, although both colours have index 0.
TEST(EncodeMask, WorkedExamples) {
  const TEncodeCase cases[] = {
      {"rows blue,blue / blue,red", 2, 2, {kBlue, kBlue, kBlue, kRed}, {2, 2, 31, 13}},
      {"one colour", 3, 2, {kCyan, kCyan, kCyan, kCyan, kCyan, kCyan}, {3, 2, 66}},
      {"all black", 2, 1, {0, 0}, {2, 1, 20}},
      {"run crosses the row end", 2, 2, {0, kGreen, kGreen, 0}, {2, 2, 10, 25, 10}},
      {"runs on raw values: white then another unlisted value", 3, 1, {kWhite, 0x00123456, 0x00123456},
       {3, 1, 10, 20}},
      {"unlisted next to black stays two runs", 2, 1, {kWhite, 0}, {2, 1, 10, 10}},
      {"no pixels", 0, 0, {}, {0, 0}},
      {"width without height", 5, 0, {}, {5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The leftover 99 shows that encoding replaces the array's contents instead of appending to
    // them.
    TDynIntArray data{99};
    EncodeMask(MaskOf(c.W, c.H, c.Pixels), data);
    EXPECT_EQ(data, c.Words);
  }
}

// In {2, 1, 4, 13, 5} the words 4 and 5 have run length 0 and move nothing, so 13 puts its one red
// pixel first and the second pixel stays black.
TEST(DecodeMask, Codes) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Words;
    std::vector<TColor32> Pixels;
  } cases[] = {
      {"worked example", {2, 2, 31, 13}, {kBlue, kBlue, kBlue, kRed}},
      {"unreached pixels stay black", {2, 2, 12}, {kMagenta, 0, 0, 0}},
      {"code below 10 writes nothing", {2, 1, 4, 13, 5}, {kRed, 0}},
      {"index digits 7..9 mean no water", {3, 1, 17, 18, 19}, {0, 0, 0}},
      {"white came back as black", {2, 1, 10, 11}, {0, kBlue}},
      {"no runs at all", {2, 2}, {0, 0, 0, 0}},
      {"exactly fills the raster", {2, 2, 46}, {kCyan, kCyan, kCyan, kCyan}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A target of the wrong size, full of junk, shows that decoding resizes the bitmap and
    // blackens the pixels no run reaches.
    TBitmap32 m(7, 7);
    m.Clear(0xDEADBEEF);
    DecodeMask(c.Words, m);
    // The sizes are asserted because the comparison below reads Pixels.size() values straight from
    // the bitmap's memory.
    ASSERT_EQ(m.Width(), c.Words[0]);
    ASSERT_EQ(m.Height(), c.Words[1]);
    EXPECT_EQ(std::vector<TColor32>(m.Bits(), m.Bits() + c.Pixels.size()), c.Pixels);
  }
}

// The two largest rasters are there for the size arithmetic: in 32 bits 65536 x 65536 wraps to 0
// and 0x7FFFFFFF squared wraps to 1, both of which would pass a plain limit check.
TEST(DecodeMask, RefusesCorruptArrays) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Words;
  } cases[] = {
      {"no words", {}},
      {"width only", {4}},
      {"run past the last pixel", {2, 2, 41, 11}},
      {"one run longer than the raster", {2, 2, 51}},
      {"height 0 with a run", {4, 0, 11}},
      {"negative width", {-1, 4}},
      {"negative code", {2, 2, -11}},
      {"raster above the limit", {65536, 65536}},
      {"overflowing product", {0x7FFFFFFF, 0x7FFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap32 m;
    EXPECT_THROW(DecodeMask(c.Words, m), ELumiError);
  }
}

TEST(MaskCodec, RandomMasksRoundTrip) {
  // A fixed seed gives the same masks on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  const TColor32 colours[] = {0, kBlue, kMagenta, kRed, kYellow, kGreen, kCyan};
  for (int round = 0; round < 20; ++round) {
    const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 30);
    TBitmap32 m(w, h);
    // About three pixels in four copy the one before, which makes runs longer than one pixel; the
    // very first has none before it and falls back to black.
    for (int i = 0; i < w * h; ++i) m.Bits()[i] = (rng() % 4 == 0) ? colours[rng() % 7] : (i ? m.Bits()[i - 1] : 0);
    TDynIntArray data;
    EncodeMask(m, data);
    TBitmap32 back;
    DecodeMask(data, back);
    ASSERT_EQ(back.Width(), w);
    ASSERT_EQ(back.Height(), h);
    EXPECT_TRUE(std::equal(m.Bits(), m.Bits() + w * h, back.Bits()));
  }
}

}  // namespace
}  // namespace lumi
