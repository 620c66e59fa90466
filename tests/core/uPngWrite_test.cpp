/*
 * Saves bitmaps as PNG and reads them back with libpng directly, so the writer is measured against
 * the library's decoder. It also checks that a failed save raises ELumiError and that refusing an
 * empty bitmap leaves no file.
 */
#include "core/uPngWrite.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/uErrors.h"
#include "support/uTestFiles.h"

using namespace lumi;

TEST(PngWrite, RoundTripsRgbAndDropsAlpha) {
  const int sizes[][2] = {{1, 1}, {3, 2}, {17, 5}};
  for (const auto& sz : sizes) {
    SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
    TBitmap32 bmp(sz[0], sz[1]);
    for (int y = 0; y < sz[1]; ++y)
      for (int x = 0; x < sz[0]; ++x) bmp.SetPixel(x, y, 0x7F000000u | static_cast<uint32_t>(x * 40 + 1) << 16 | static_cast<uint32_t>(y * 50) << 8 | static_cast<uint32_t>(x ^ y));
    const test::TTempDir tmp;
    const std::string path = tmp / "rt.png";
    SavePngRGB(bmp, path);

    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
    EXPECT_EQ(img.width, static_cast<png_uint_32>(sz[0]));
    EXPECT_EQ(img.height, static_cast<png_uint_32>(sz[1]));
    EXPECT_EQ(img.format & PNG_FORMAT_FLAG_ALPHA, 0u);  // stored without alpha
    // Set after the alpha check, because it replaces the format found in the file by the one
    // wanted: three packed bytes per pixel, which the offset below relies on.
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    for (int y = 0; y < sz[1]; ++y)
      for (int x = 0; x < sz[0]; ++x) {
        // The expected colour comes from the bitmap, not from the formula: at x = 16 the red term
        // is 641, more than one byte holds, and 0x81 is left in the red channel.
        const TColor32 c = bmp.Pixel(x, y);
        const size_t o = static_cast<size_t>((y * sz[0] + x) * 3);
        EXPECT_EQ(px[o], (c >> 16) & 0xFF);
        EXPECT_EQ(px[o + 1], (c >> 8) & 0xFF);
        EXPECT_EQ(px[o + 2], c & 0xFF);
      }
  }
}

TEST(PngWrite, RefusesWhatCannotBeWritten) {
  TBitmap32 bmp(2, 2);
  EXPECT_THROW(SavePngRGB(bmp, "/nonexistent-folder/x.png"), ELumiError);
  // A bitmap built without a size has nothing to store and must be refused without leaving a file
  // behind.
  TBitmap32 empty;
  const test::TTempDir tmp;
  EXPECT_THROW(SavePngRGB(empty, tmp / "empty.png"), ELumiError);
  EXPECT_FALSE(std::filesystem::exists(tmp / "empty.png"));
}
