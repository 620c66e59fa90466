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

using test::JpegClaiming;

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
      {"mask bomb", test::SmallJpeg(), {16384, 16384, 10 * 100000000}, "mask: mask size 16384 x 16384"},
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

// The engine reads the mask under every picture pixel: a mask of another size is refused
// from its stored size, before the claimed pixels are painted; an absent one is no water.
TEST(HostileProject, AMaskNotOfThePicturesSizeIsRefusedUndecoded) {
  struct Case {
    const char* Name;
    std::vector<int32_t> Mask;
    const char* Why;  // null: loads
  } cases[] = {
      {"16384 x 4096 over 4 x 3", {16384, 4096, 1 + 10 * 100000, 10 * (16384 * 4096 - 100000)},
       "mask: mask size 16384 x 4096 is not the picture's 4 x 3"},
      {"8 x 6 over 4 x 3", {8, 6, 481}, "mask: mask size 8 x 6 is not the picture's 4 x 3"},
      {"3 x 4 over 4 x 3", {3, 4, 121}, "mask size 3 x 4"},
      {"absent", {0, 0}, nullptr},
      {"the picture's size", {4, 3, 121}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool decode : {true, false}) {
      TTempDir dir;
      TFixedPart f;
      f.MaskWords = c.Mask;
      test::WriteFile(dir / "a.zqp", f.Build().Data);
      TProject p;
      p.DecodeMaskAndThumbnail = decode;
      const bool loaded = p.LoadFromFile(dir / "a.zqp");
      if (!c.Why) {
        ASSERT_TRUE(loaded) << p.LastError();
        if (decode) {
          EXPECT_EQ(p.Mask().Width() * p.Mask().Height(), 12);
        }
        continue;
      }
      EXPECT_FALSE(loaded);
      EXPECT_NE(p.LastError().find(c.Why), std::string::npos) << p.LastError();
      EXPECT_EQ(p.Mask().AllocatedBytes(), 0u);
    }
  }
}

// Running out of memory is a message naming the file and the part, never std::bad_alloc.
TEST(HostileProject, OutOfMemoryNamesTheFileAndThePart) {
  TTempDir dir;
  TFixedPart f;
  f.PictureJpeg = JpegClaiming(8192, 8192);  // allowed, but 256 MB of pixels
  f.MaskWords = {0, 0};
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
