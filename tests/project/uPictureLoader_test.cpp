/*
 * Makes small pictures in several formats, writes them to a temporary folder and loads them back
 * through LoadPictureFromFile, comparing pixels as 32-bit alpha, red, green, blue. Each format is
 * built so that one typical mistake shows up as a wrong pixel: premultiplied colour, a misplaced
 * frame, interlaced or bottom-up rows. Unreadable input must end in ELumiError with the file's
 * path in the message. The last test works on bytes in memory instead, giving ReadJpegSize and
 * DecodeJpeg a JPEG with an altered header.
 */
#include "project/uPictureLoader.h"

#include <cairo.h>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "project/uJpeg.h"
#include "project/uProject_support.h"

namespace lumi {
namespace {

using test::Le32;
using test::TTempDir;

// Low byte first, so 24 becomes the bytes 18 00 in hex. The braces build a string of exactly two
// characters, which keeps a zero byte that a C string would end at.
std::string Le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

TEST(PictureLoader, JpegIsOpaque) {
  TTempDir dir;
  // Neither side is a multiple of eight, so the decoder has to crop the padded JPEG blocks back to
  // 5 x 3.
  TBitmap32 src(5, 3);
  src.Clear(0x00208040);  // alpha byte 0 in the source: JPEG has none
  test::WriteFile(dir / "a.bin", EncodeJpeg(src, 95));
  TLoadedPicture p = LoadPictureFromFile(dir / "a.bin");  // recognised by content, not name
  EXPECT_FALSE(p.HasAlpha);
  ASSERT_EQ(p.Bitmap.Width(), 5);
  ASSERT_EQ(p.Bitmap.Height(), 3);
  const TColor32 c = p.Bitmap.Pixel(2, 1);
  EXPECT_EQ(c >> 24, 0xFFu);
  // JPEG is lossy even on a flat colour, so each channel may be off by 3, while the alpha byte
  // must be exact.
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x20, 3);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 0x80, 3);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x40, 3);
}

// Cairo keeps premultiplied pixels in memory but PNG stores straight colour, so the loader must
// return colour that is not multiplied by alpha.
TEST(PictureLoader, PngWithAlphaIsStraight) {
  TTempDir dir;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  // Cairo needs a flush before its pixels are touched directly and mark_dirty afterwards, or the
  // writer could miss the changes.
  cairo_surface_flush(s);
  px[0] = 0xFFFF0000;  // opaque red
  px[1] = 0x80800000;  // half-transparent red (premultiplied)
  px[2] = 0x00000000;
  // Three 4-byte pixels make a 12-byte row without padding, so index 3 is the first pixel of the
  // second row.
  px[3] = px[4] = px[5] = 0xFF0000FF;
  cairo_surface_mark_dirty(s);
  ASSERT_EQ(cairo_surface_write_to_png(s, (dir / "a.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  TLoadedPicture p = LoadPictureFromFile(dir / "a.png");
  EXPECT_TRUE(p.HasAlpha);
  ASSERT_EQ(p.Bitmap.Width(), 3);
  EXPECT_EQ(p.Bitmap.Pixel(0, 0), 0xFFFF0000u);
  // Red 0x80 under alpha 0x80 is full red once divided by its alpha: 128 * 255 / 128 = 255.
  EXPECT_EQ(p.Bitmap.Pixel(1, 0), 0x80FF0000u);
  // A fully transparent pixel has no meaningful colour, so its alpha alone is compared.
  EXPECT_EQ(p.Bitmap.Pixel(2, 0) >> 24, 0u);
  EXPECT_EQ(p.Bitmap.Pixel(1, 1), 0xFF0000FFu);
}

TEST(PictureLoader, GifFirstFrameOnItsScreen) {
  TTempDir dir;
  const std::string name = dir / "a.gif";
  int err = 0;
  GifFileType* g = EGifOpenFileName(name.c_str(), false, &err);
  ASSERT_NE(g, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(g, 4, 3, 8, 0, map);
  GraphicsControlBlock gcb{};
  // Index 0, black in the map, becomes the see-through colour of the next frame. The extension has
  // to be written before the image it applies to.
  gcb.TransparentColor = 0;
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  EGifPutImageDesc(g, 1, 1, 2, 2, false, nullptr);  // a 2 x 2 frame at (1, 1)
  // Row 0 puts red at (1, 1) and the transparent index at (2, 1); row 1 puts green at (1, 2) and
  // blue at (2, 2).
  GifPixelType row0[2] = {1, 0}, row1[2] = {2, 3};
  EGifPutLine(g, row0, 2);
  EGifPutLine(g, row1, 2);
  // A second frame, which must be ignored.
  EGifPutImageDesc(g, 0, 0, 4, 3, false, nullptr);
  // This frame would paint the whole screen blue, so drawing it by mistake would show at (0, 0)
  // and at the transparent pixel.
  GifPixelType full[4] = {3, 3, 3, 3};
  for (int y = 0; y < 3; ++y) EGifPutLine(g, full, 4);
  // Closing finishes the file, so it must come before the load. The colour map made above is still
  // the caller's to free.
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);

  TLoadedPicture p = LoadPictureFromFile(name);
  EXPECT_TRUE(p.HasAlpha);
  ASSERT_EQ(p.Bitmap.Width(), 4);
  ASSERT_EQ(p.Bitmap.Height(), 3);
  EXPECT_EQ(p.Bitmap.Pixel(0, 0), 0u);           // outside the frame
  EXPECT_EQ(p.Bitmap.Pixel(1, 1), 0xFFFF0000u);  // red
  EXPECT_EQ(p.Bitmap.Pixel(2, 1), 0u);           // transparent index
  EXPECT_EQ(p.Bitmap.Pixel(1, 2), 0xFF00FF00u);
  EXPECT_EQ(p.Bitmap.Pixel(2, 2), 0xFF0000FFu);
}

// Each row holds its own row number as colour index, so row y must show colour y. A loader that
// kept the stored order would swap rows 1 and 2, giving green above red.
TEST(PictureLoader, InterlacedGifRowsLandInPlace) {
  TTempDir dir;
  const std::string name = dir / "i.gif";
  int err = 0;
  GifFileType* g = EGifOpenFileName(name.c_str(), false, &err);
  ASSERT_NE(g, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(g, 1, 4, 8, 0, map);
  EGifPutImageDesc(g, 0, 0, 1, 4, true, nullptr);
  // Stored order of an interlaced 4-row frame: rows 0, 2, 1, 3.
  for (GifPixelType row : {GifPixelType(0), GifPixelType(2), GifPixelType(1), GifPixelType(3)}) {
    GifPixelType px[1] = {row};
    EGifPutLine(g, px, 1);
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  TLoadedPicture p = LoadPictureFromFile(name);
  ASSERT_EQ(p.Bitmap.Height(), 4);
  // No transparent index is set here, so colour 0 is opaque black rather than an empty pixel.
  EXPECT_EQ(p.Bitmap.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(p.Bitmap.Pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(p.Bitmap.Pixel(0, 2), 0xFF00FF00u);
  EXPECT_EQ(p.Bitmap.Pixel(0, 3), 0xFF0000FFu);
}

TEST(PictureLoader, BmpThroughTheGeneralLoader) {
  TTempDir dir;
  // 2 x 2, 24 bits, bottom-up rows padded to 8 bytes.
  std::string px;
  // The length is passed because the literals contain zero bytes. Pixels are stored blue, green,
  // red, so 00 00 FF is red, and two of them take 6 bytes plus 2 of padding.
  px += std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);  // bottom row: red, green
  px += std::string("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00", 8);  // top row: blue, white
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header; two rows of 8
  // bytes add the 16.
  std::string bmp = "BM" + Le32(54 + 16) + Le32(0) + Le32(54) + Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(24) +
                    Le32(0) + Le32(16) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + px;
  test::WriteFile(dir / "a.bmp", bmp);
  TLoadedPicture p = LoadPictureFromFile(dir / "a.bmp");
  ASSERT_EQ(p.Bitmap.Width(), 2);
  EXPECT_EQ(p.Bitmap.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(p.Bitmap.Pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(p.Bitmap.Pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(p.Bitmap.Pixel(1, 1), 0xFF00FF00u);
}

TEST(PictureLoader, RefusesWhatItCannotRead) {
  TTempDir dir;
  struct TCase {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "hello, not a picture"},
      {"cut PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
      {"cut GIF", "GIF89a\x04\0"},
      {"JPEG marker only", "\xFF\xD8\xFF\xE0"},
  };
  // ADD_FAILURE does not leave the loop, so one accepted input still lets the remaining cases run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteFile(dir / "x", c.Bytes);
    try {
      LoadPictureFromFile(dir / "x");
      ADD_FAILURE() << "accepted";
    } catch (const ELumiError& e) {
      // The path must be in the message, so that a person can tell which file was refused.
      EXPECT_NE(std::string(e.what()).find(dir / "x"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(LoadPictureFromFile(dir / "missing.png"), ELumiError);
}

// A JPEG whose header claims a raster above the limit is refused before any pixel is
// allocated.
TEST(Jpeg, OversizedHeaderIsRefused) {
  TBitmap32 src(8, 8);
  src.Clear(0xFF808080);
  std::string j = EncodeJpeg(src, 90);
  // Finds the baseline frame header by its marker bytes FF C0; the offsets below count from the
  // marker, with the height at 5 and the width at 7.
  const size_t sof = j.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // SOF0: length (2), precision (1), height (2), width (2), big-endian.
  j[sof + 5] = j[sof + 7] = '\xFF';
  // Both sides now read 0xFF00, which is 65280, while the compressed data is still that of an 8 x
  // 8 picture.
  j[sof + 6] = j[sof + 8] = '\x00';
  int w = 0, h = 0;
  EXPECT_THROW(ReadJpegSize(reinterpret_cast<const uint8_t*>(j.data()), j.size(), w, h), ELumiError);
  TBitmap32 out;
  try {
    DecodeJpeg(reinterpret_cast<const uint8_t*>(j.data()), j.size(), out);
    ADD_FAILURE() << "accepted";
  } catch (const ELumiError& e) {
    EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(out.Empty());
}

}  // namespace
}  // namespace lumi
