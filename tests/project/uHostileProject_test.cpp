// Small hostile project files that claim huge parts: each is refused before the claimed
// memory is taken, with a message naming the part and its size; what a refused or fitted
// file held in memory is given back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "codecs/uJpeg.h"
#include "core/uErrors.h"
#include "project/uProject_support.h"

namespace lumi {
namespace {

using test::TFixedPart;
using test::TTempDir;

// A JPEG of 8 x 8 pixels whose frame header claims w x h.
std::string JpegClaiming(int w, int h) {
  TBitmap32 src(8, 8);
  src.Clear(0xFF808080);
  std::string j = EncodeJpeg(src, 90);
  const size_t sof = j.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  // SOF0: length (2), precision (1), height (2), width (2), big-endian.
  j[sof + 5] = static_cast<char>(h >> 8);
  j[sof + 6] = static_cast<char>(h & 0xFF);
  j[sof + 7] = static_cast<char>(w >> 8);
  j[sof + 8] = static_cast<char>(w & 0xFF);
  return j;
}

TEST(HostileProject, HugeClaimsAreRefusedNamingThePartAndTheSize) {
  struct Case {
    const char* Name;
    std::string Picture;
    std::vector<int32_t> Mask;
    const char* Why;
  } cases[] = {
      {"picture of 16384 x 16384", JpegClaiming(16384, 16384), {4, 3, 121}, "picture: JPEG picture size 16384 x 16384"},
      {"picture of 8193 x 8192", JpegClaiming(8193, 8192), {4, 3, 121}, "8193 x 8192"},
      // One run code covers 2^28 pixels in a few bytes.
      {"mask bomb", test::SmallJpeg(), {16384, 16384, 10 * 100000000}, "mask: mask size 16384 x 16384 exceeds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TFixedPart f;
    f.PictureJpeg = c.Picture;
    f.MaskWords = c.Mask;
    const std::string bytes = f.Build().Data;
    EXPECT_LT(bytes.size(), 4096u);
    test::WriteFile(dir / "a.zqp", bytes);
    TProject p;
    EXPECT_FALSE(p.LoadFromFile(dir / "a.zqp"));
    EXPECT_NE(p.LastError().find(c.Why), std::string::npos) << p.LastError();
    EXPECT_EQ(p.Mask().AllocatedBytes() + p.Image().AllocatedBytes(), 0u) << "a refused file keeps nothing";
  }
}

// The largest mask allowed under a small picture: fitted to the picture, and the memory
// of the large one goes back.
TEST(HostileProject, AFittedMaskGivesItsMemoryBack) {
  TTempDir dir;
  TFixedPart f;
  f.MaskWords = {8192, 8192, 1 + 10 * 100000, 0 + 10 * (8192 * 8192 - 100000)};
  test::WriteFile(dir / "a.zqp", f.Build().Data);
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(dir / "a.zqp")) << p.LastError();
  EXPECT_EQ(p.Mask().Width(), 4);
  EXPECT_EQ(p.Mask().AllocatedBytes(), 4u * 3 * 4);
}

// Running out of memory is a message naming the file and the part, never std::bad_alloc.
TEST(HostileProject, OutOfMemoryNamesTheFileAndThePart) {
  TTempDir dir;
  TFixedPart f;
  f.PictureJpeg = JpegClaiming(8192, 8192);  // allowed, but 256 MB of pixels
  test::WriteFile(dir / "a.zqp", f.Build().Data);
  const std::string path = dir / "a.zqp";
  EXPECT_EXIT(
      {
        test::CapAddressSpace(96u << 20);  // room to work, far below the picture
        TProject p;
        const bool loaded = p.LoadFromFile(path);
        std::fprintf(stderr, "[%s]\n", p.LastError().c_str());
        std::exit(loaded ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "\\[out of memory reading the picture of .*a\\.zqp\\]");
}

}  // namespace
}  // namespace lumi
