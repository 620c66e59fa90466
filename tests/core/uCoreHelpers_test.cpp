/*
 * Checks the small core helpers with fixed inputs and exact results: rounding, path splitting,
 * Windows-1252 text, random numbers, the tick clock and 32-bit bitmaps. The random generator and
 * the tick clock keep state outside the tests, so each test that uses them seeds or sets it first,
 * and the seed override and fake clock are taken back after use. The bitmap tests go from owned
 * pixels to views of foreign memory, where guard values around the view reveal stray writes, and
 * end with the memory a bitmap holds after a change of size.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/uAnsiText.h"
#include "core/uBitmap32.h"
#include "core/uMath.h"
#include "core/uPaths.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"

using namespace lumi;

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2 and -0.5 gives 0. Other values go to
// the nearest integer, as 7.68 to 8.
TEST(Round, HalvesGoToEven) {
  struct Case {
    double v;
    int r;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {7.68, 8}, {6.4, 6}, {-7.6, -8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(Round(c.v), c.r);
  }
}

// A slash, a backslash or a drive colon ends the folder part and stays with it, so folder plus
// name gives the path back. Only the last dot of the name starts the extension: the dot in
// "/tmp/a.b/c" belongs to a folder, so the extension is empty.
TEST(Paths, StoredWindowsAndLinuxPaths) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"C:\\Pics\\fish.gif", "fish.gif", "C:\\Pics\\", ".gif"},
      {"C:fish.gif", "fish.gif", "C:", ".gif"},
      {"/tmp/a.b/c", "c", "/tmp/a.b/", ""},
      {"My.Sea.scr", "My.Sea.scr", "", ".scr"},
      {"noext", "noext", "", ""},
      {"dir\\sub/x.PNG", "x.PNG", "dir\\sub/", ".PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFilePath(c.path), c.dir);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
  EXPECT_EQ(ChangeFileExt("/a/My.Sea.scr", ".ini"), "/a/My.Sea.ini");
  EXPECT_EQ(ChangeFileExt("/a.d/noext", ".ini"), "/a.d/noext.ini");
  EXPECT_EQ(JoinPath("/tmp/", "/x"), "/tmp/x");
  EXPECT_EQ(JoinPath("/tmp", "x"), "/tmp/x");
}

TEST(AnsiText, Windows1252ToUtf8AndBack) {
  std::string ansi = "Caf\xE9 \x80 \x93quoted\x94 \x81";
  // One ANSI byte may grow to two or three: E9 becomes C3 A9 and 80, the euro sign, becomes E2 82
  // AC. The undefined byte 81 maps to U+0081 instead of being replaced, which lets the text come
  // back unchanged.
  std::string utf8 = AnsiToUtf8(ansi);
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\x81");
  EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  // Three UTF-8 bytes form one character here, so a single question mark stands for them.
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");    // not in the code page
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");          // cut sequence
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
  RandSeed(1234);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(Random(7));
  RandSeed(1234);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(7), first[static_cast<size_t>(i)]);
  for (int v : first) EXPECT_TRUE(v >= 0 && v < 7);
  // A range of zero or less gives 0 instead of dividing by it or failing.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);

  // With an override set, Randomize seeds the same value each time, so the first draw after each
  // call matches. Clearing it at the end keeps later tests from inheriting the fixed seed.
  SetRandomizeOverride(99u);
  Randomize();
  int a = Random(1000000);
  Randomize();
  EXPECT_EQ(Random(1000000), a);
  SetRandomizeOverride(std::nullopt);
}

// The order in which threads draw is not fixed, so only the upper bound is checked, not the
// sequence.
TEST(Random, DrawsFromManyThreadsAreSafe) {
  RandSeed(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) ASSERT_LT(Random(10), 10);
    });
  for (auto& th : threads) th.join();
}

TEST(TickClock, FakeClockIsSetAndAdvancedByTests) {
  SetFakeTick(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits, 0x10, remain.
  AdvanceFakeTick(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);  // wraps like the 32-bit system counter
  UseRealClock();
  uint32_t a = GetTickCount();
  SleepMs(5);
  // Unsigned subtraction gives the right distance even if the counter wraps in between. One tick
  // less than the 5 ms slept is accepted, as ticks are whole milliseconds.
  EXPECT_GE(static_cast<uint32_t>(GetTickCount() - a), 4u);
}

TEST(Bitmap32, SizingAndStretching) {
  TBitmap32 b(3, 2);
  EXPECT_EQ(b.ByteSize(), 24u);
  b.Clear(0xFF112233u);
  b.SetPixel(2, 1, 0x00FF0000u);
  EXPECT_EQ(b.ScanLine(1)[2], 0x00FF0000u);
  EXPECT_THROW(b.SetSize(-1, 3), std::exception);
  EXPECT_THROW(b.SetSize(1 << 15, 1 << 14), std::exception);  // 2^29 pixels

  TBitmap32 src(2, 2);
  src.SetPixel(0, 0, 1);
  src.SetPixel(1, 0, 2);
  src.SetPixel(0, 1, 3);
  src.SetPixel(1, 1, 4);
  TBitmap32 dst(4, 3);
  StretchNearest(src, dst);
  // Target rows 0, 1, 2 take source rows 0, 0, 1 (y * 2 / 3 rounded down), and columns take 0, 0,
  // 1, 1 (x * 2 / 4).
  const uint32_t expected[3][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, y), expected[y][x]) << x << "," << y;

  // Smooth shrinking of a fine checkerboard averages instead of picking one colour.
  TBitmap32 checker(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) checker.SetPixel(x, y, ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u);
  TBitmap32 small(8, 8);
  StretchSmooth(checker, small);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t g = (small.Pixel(x, y) >> 8) & 0xFF;
      // Each target pixel covers 8 x 8 source pixels, half of them 255 and half 0, so the mean is
      // about 128. The tolerance leaves room for the filter's weighting, yet a single picked
      // colour would fail. Alpha is FF throughout and must stay so.
      EXPECT_NEAR(static_cast<int>(g), 128, 24) << x << "," << y;
      EXPECT_EQ(small.Pixel(x, y) >> 24, 0xFFu);
    }
}

// A view shows pixels someone else owns, rows a stride apart: writing through it touches
// its rectangle only, copies and assignments keep that rule, and no view frees what it
// showed.
TEST(Bitmap32, ViewOfForeignPixelsWithAStride) {
  constexpr int kStride = 7, kRows = 4;
  constexpr TColor32 kGuard = 0xDEADBEEFu;
  std::vector<TColor32> store(kStride * kRows, kGuard);
  TBitmap32 v;
  v.Attach(store.data() + kStride + 1, 3, 2, kStride);  // (1, 1) .. (3, 2) of the store
  EXPECT_TRUE(v.IsView());
  EXPECT_EQ(v.Stride(), kStride);
  EXPECT_FALSE(v.Contiguous());
  // Counts the visible pixels only, 3 * 2 * 4 bytes, without the gaps between rows.
  EXPECT_EQ(v.ByteSize(), 24u);
  v.Clear(1);
  v.SetPixel(2, 1, 2);
  TBitmap32 src(3, 2);
  src.Clear(5);
  // Dividing a store index by the stride gives its row and the remainder its column. The view
  // covers indexes 8 to 10 and 15 to 17.
  auto inside = [](int i) { return i / kStride >= 1 && i / kStride <= 2 && i % kStride >= 1 && i % kStride <= 3; };
  for (int i = 0; i < kStride * kRows; ++i)
    EXPECT_EQ(store[i] == kGuard, !inside(i)) << "store pixel " << i;
  // View pixel (2, 1) lies at 8 + 7 + 2 = 17, the same as 2 * 7 + 3.
  EXPECT_EQ(store[2 * kStride + 3], 2u);

  // A copy owns its pixels; assigning a bitmap of the view's size writes through it.
  TBitmap32 copy(v);
  EXPECT_FALSE(copy.IsView());
  EXPECT_EQ(copy.Stride(), 3);
  EXPECT_EQ(copy.Pixel(2, 1), 2u);
  copy.SetPixel(0, 0, 9);
  EXPECT_EQ(v.Pixel(0, 0), 1u);
  v.Assign(src);
  EXPECT_TRUE(v.IsView());
  EXPECT_EQ(store[kStride + 1], 5u);
  // Index 11 is the first pixel to the right of the view's top row; a copy that ignored the width
  // would overwrite it.
  EXPECT_EQ(store[kStride + 4], kGuard);
  CopyPixels(copy, v);
  EXPECT_EQ(store[kStride + 1], 9u);

  // A move takes the view along; another size makes a bitmap of its own again.
  TBitmap32 moved(std::move(v));
  EXPECT_TRUE(moved.IsView());
  EXPECT_EQ(moved.Bits(), store.data() + kStride + 1);
  EXPECT_TRUE(v.Empty());
  // 5 x 5 does not fit the 3 x 2 view, so the bitmap lets go of the store and allocates its own
  // pixels. The loop below shows that nothing spilled into the guards.
  moved.Assign(TBitmap32(5, 5));
  EXPECT_FALSE(moved.IsView());
  EXPECT_EQ(moved.Width(), 5);
  for (int i = 0; i < kStride * kRows; ++i) {
    if (!inside(i)) {
      EXPECT_EQ(store[i], kGuard) << "store pixel " << i;
    }
  }

  // A width of 8 exceeds the stride of 7.
  EXPECT_THROW(v.Attach(store.data(), 8, 1, kStride), std::exception);  // rows would overlap
  EXPECT_THROW(v.Attach(nullptr, 2, 2, 2), std::exception);
}

TEST(AnsiText, ControlCharactersAreEscapedForTheTerminal) {
  using namespace std::string_literals;
  // The literal is split after \x00 so that the d is not read as another hex digit, and the s
  // suffix keeps the text from ending at that zero byte. Tab is escaped like the other controls.
  EXPECT_EQ(EscapeControls("a\x1B[2Jb\x07\x7F\tc\x00" "d"s), "a\\x1B[2Jb\\x07\\x7F\\x09c\\x00d");
  // With the second argument true, CR LF, a lone LF and a lone CR each become one line feed;
  // without it, they are escaped.
  EXPECT_EQ(EscapeControls("x\r\ny\nz\rw", true), "x\ny\nz\nw");
  EXPECT_EQ(EscapeControls("x\r\ny"), "x\\x0D\\x0Ay");
  // The bytes Windows-1252 leaves undefined decode to C1 controls: escaped the same way.
  EXPECT_EQ(EscapeControls(AnsiToUtf8("a\x81" "b\x8D\x8F\x90\x9D" "\xE9")), "a\\x81b\\x8D\\x8F\\x90\\x9D\xC3\xA9");
  EXPECT_EQ(EscapeControls("Caf\xC3\xA9"), "Caf\xC3\xA9");  // bytes above 0x7F stay
  EXPECT_TRUE(HasControlChar("a\x1F"));
  EXPECT_FALSE(HasControlChar("a b~"));
}

// A bitmap made smaller, or given a smaller one, keeps no memory of the larger size.
TEST(Bitmap32, ASmallerSizeGivesTheMemoryBack) {
  TBitmap32 big(2000, 1000), small(10, 10);
  TBitmap32 b(2000, 1000);
  b.SetSize(10, 10);
  // 10 * 10 * 4 bytes, down from 8,000,000.
  EXPECT_EQ(b.AllocatedBytes(), 400u);
  b.SetSize(2000, 1000);
  b.Assign(small);
  EXPECT_EQ(b.AllocatedBytes(), 400u);
  b.Assign(big);
  // Growing again takes exactly the size of the pixels, with no spare capacity.
  EXPECT_EQ(b.AllocatedBytes(), big.ByteSize());
}
