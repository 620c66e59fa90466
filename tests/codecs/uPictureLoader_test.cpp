#include "codecs/uPictureLoader.h"

#include <cairo.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs/uJpeg.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uPngWrite.h"
#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

namespace lumi {
namespace {

using test::Le32;
using test::TTempDir;

std::string Le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

TEST(PictureLoader, JpegIsOpaque) {
  TTempDir dir;
  TBitmap32 src(5, 3);
  src.Clear(0x00208040);  // alpha byte 0 in the source: JPEG has none
  test::WriteFile(dir / "a.bin", EncodeJpeg(src, 95));
  TLoadedPicture p = LoadPictureFromFile(dir / "a.bin");  // recognised by content, not name
  EXPECT_FALSE(p.HasAlpha);
  ASSERT_EQ(p.Bitmap.Width(), 5);
  ASSERT_EQ(p.Bitmap.Height(), 3);
  const TColor32 c = p.Bitmap.Pixel(2, 1);
  EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x20, 3);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 0x80, 3);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x40, 3);
}

TEST(PictureLoader, PngWithAlphaIsStraight) {
  TTempDir dir;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  cairo_surface_flush(s);
  px[0] = 0xFFFF0000;  // opaque red
  px[1] = 0x80800000;  // half-transparent red (premultiplied)
  px[2] = 0x00000000;
  px[3] = px[4] = px[5] = 0xFF0000FF;
  cairo_surface_mark_dirty(s);
  ASSERT_EQ(cairo_surface_write_to_png(s, (dir / "a.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  TLoadedPicture p = LoadPictureFromFile(dir / "a.png");
  EXPECT_TRUE(p.HasAlpha);
  ASSERT_EQ(p.Bitmap.Width(), 3);
  EXPECT_EQ(p.Bitmap.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p.Bitmap.Pixel(1, 0), 0x80FF0000u);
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
  gcb.TransparentColor = 0;
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  EGifPutImageDesc(g, 1, 1, 2, 2, false, nullptr);  // a 2 x 2 frame at (1, 1)
  GifPixelType row0[2] = {1, 0}, row1[2] = {2, 3};
  EGifPutLine(g, row0, 2);
  EGifPutLine(g, row1, 2);
  // A second frame, which must be ignored.
  EGifPutImageDesc(g, 0, 0, 4, 3, false, nullptr);
  GifPixelType full[4] = {3, 3, 3, 3};
  for (int y = 0; y < 3; ++y) EGifPutLine(g, full, 4);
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
  EXPECT_EQ(p.Bitmap.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(p.Bitmap.Pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(p.Bitmap.Pixel(0, 2), 0xFF00FF00u);
  EXPECT_EQ(p.Bitmap.Pixel(0, 3), 0xFF0000FFu);
}

TEST(PictureLoader, BmpThroughTheGeneralLoader) {
  TTempDir dir;
  // 2 x 2, 24 bits, bottom-up rows padded to 8 bytes.
  std::string px;
  px += std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);  // bottom row: red, green
  px += std::string("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00", 8);  // top row: blue, white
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

// A Windows metafile drawing one red rectangle over its whole frame of w x h units,
// written record by record (sizes in 16-bit words).
std::string RedWmf(int w = 64, int h = 48, int inch = 96) {
  auto le16s = [](std::initializer_list<int> v) {
    std::string out;
    for (int x : v) out += Le16(x);
    return out;
  };
  // placeable header: key, handle, bounding box 0,0 - w,h, units an inch, reserved
  std::string head = Le32(static_cast<int32_t>(0x9AC6CDD7u)) + le16s({0, 0, 0, w, h, inch}) + Le32(0);
  int sum = 0;
  for (size_t i = 0; i < head.size(); i += 2) sum ^= static_cast<uint8_t>(head[i]) | static_cast<uint8_t>(head[i + 1]) << 8;
  head += Le16(sum);  // checksum: the XOR of the ten words before it
  const std::string records =
      Le32(5) + le16s({0x020B, 0, 0}) +                                    // SetWindowOrg y, x
      Le32(5) + le16s({0x020C, h, w}) +                                    // SetWindowExt y, x
      Le32(7) + le16s({0x02FC, 0}) + Le32(0x000000FF) + Le16(0) +          // CreateBrushIndirect solid red
      Le32(4) + le16s({0x012D, 0}) +                                       // SelectObject 0
      Le32(8) + le16s({0x02FA, 5, 0, 0}) + Le32(0) +                       // CreatePenIndirect PS_NULL
      Le32(4) + le16s({0x012D, 1}) +                                       // SelectObject 1
      Le32(7) + le16s({0x041B, h, w, 0, 0}) +                              // Rectangle bottom, right, top, left
      Le32(3) + Le16(0);                                                   // EOF
  const int words = static_cast<int>((18 + records.size()) / 2);
  // metafile header: memory metafile, 9 words, version 3, size, 2 objects, largest record, 0
  return head + le16s({1, 9, 0x0300}) + Le32(words) + Le16(2) + Le32(8) + Le16(0) + records;
}

// The formats a Linux user's pictures come in beyond the built-in ones, through the
// gdk-pixbuf loaders that scripts/install-deps installs. WebP and HEIF files are made by
// the command-line encoders from a PNG written here.
TEST(PictureLoader, MetafileWebpAndHeifThroughTheGeneralLoader) {
  TTempDir dir;
  test::WriteFile((dir / "red.wmf"), RedWmf());
  TBitmap32 src(64, 48);
  src.Clear(0xFFE01010);
  SavePngRGB(src, (dir / "red.png"));
  struct TCase {
    const char* Name;
    const char* Make;  // shell command from red.png to the file, run in the folder
    const char* File;
  } cases[] = {
      {"WMF", nullptr, "red.wmf"},
      {"WebP", "cwebp -quiet -q 90 red.png -o red.webp", "red.webp"},
      {"HEIF", "heif-enc -q 90 red.png -o red.heic", "red.heic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Make) {
      const std::string cmd = "cd '" + dir.Path() + "' && " + c.Make + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " failed: run scripts/install-deps";
    }
    TLoadedPicture p;
    try {
      p = LoadPictureFromFile(dir / c.File);
    } catch (const ELumiError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_GT(p.Bitmap.Width(), 0);
    ASSERT_GT(p.Bitmap.Height(), 0);
    const TColor32 mid = p.Bitmap.Pixel(p.Bitmap.Width() / 2, p.Bitmap.Height() / 2);
    EXPECT_GT(static_cast<int>((mid >> 16) & 0xFF), 0xC0) << std::hex << mid;
    EXPECT_LT(static_cast<int>((mid >> 8) & 0xFF), 0x40) << std::hex << mid;
    EXPECT_LT(static_cast<int>(mid & 0xFF), 0x40) << std::hex << mid;
  }
}

// The metafile loader draws the whole file before it tells its size: the size its header
// asks for is checked first, so a small file cannot ask for gigabytes.
TEST(PictureLoader, MetafileSizeIsCheckedBeforeDrawing) {
  TTempDir dir;
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"32767 units at 1 an inch", RedWmf(32767, 32767, 1), "out of range"},
      {"no scale", RedWmf(64, 48, 0), "no scale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteFile((dir / "a.wmf"), c.Bytes);
    try {
      LoadPictureFromFile((dir / "a.wmf"));
      ADD_FAILURE() << "accepted";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

// Enhanced metafiles have no Linux loader: the refusal says so instead of calling the
// format unknown.
TEST(PictureLoader, EmfIsRefusedByName) {
  TTempDir dir;
  // EMR_HEADER: type 1, size 88, bounds, frame, then the signature " EMF" at offset 40
  std::string emf = Le32(1) + Le32(88) + std::string(32, '\0') + " EMF" + Le32(0x10000) + std::string(44, '\0');
  test::WriteFile((dir / "a.emf"), emf);
  try {
    LoadPictureFromFile((dir / "a.emf"));
    ADD_FAILURE() << "accepted";
  } catch (const ELumiError& e) {
    EXPECT_EQ(std::string(e.what()), (dir / "a.emf") + ": EMF pictures are not supported");
  }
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteFile(dir / "x", c.Bytes);
    try {
      LoadPictureFromFile(dir / "x");
      ADD_FAILURE() << "accepted";
    } catch (const ELumiError& e) {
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
  const size_t sof = j.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // SOF0: length (2), precision (1), height (2), width (2), big-endian.
  j[sof + 5] = j[sof + 7] = '\xFF';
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


// 42 bytes: a 1 x 1 PNG whose text chunk claims 2 GB. libpng would take the claim in
// memory before reading the chunk (2 GB and seconds); the chunk is refused from its header
// instead, by name, whether the PNG comes from a file or from memory (checked with an
// address-space limit far below the claim).
TEST(Png, AChunkClaimingGigabytesIsRefusedFromItsHeader) {
  for (const char* type : {"tEXt", "zTXt", "iTXt", "IDAT"}) {
    SCOPED_TRACE(type);
    const std::string png =
        std::string("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
                    "\x08\x00\x00\x00\x00\x3A\x7E\x9B\x55\x7F\xFF\xFF\xFF",
                    37) +
        type + "k";
    ASSERT_EQ(png.size(), 42u);
    test::TTempDir dir;
    test::WriteFile(dir / "bomb.png", png);
    const std::string path = dir / "bomb.png";
    const std::string expected = std::string("PNG chunk ") + type + " claims 2147483647 bytes, more than the 1 left";
    EXPECT_EXIT(
        {
          test::CapAddressSpace(256u << 20);
          int found = 0;
          try {
            LoadPictureFromFile(path);
          } catch (const ELumiError& e) {
            std::fprintf(stderr, "[%s]\n", e.what());
            if (std::string(e.what()).find(path + ": " + expected) != std::string::npos) ++found;
          }
          try {
            LoadPngFromMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size());
          } catch (const ELumiError& e) {
            std::fprintf(stderr, "[%s]\n", e.what());
            if (std::string(e.what()).find(expected) != std::string::npos) ++found;
          }
          std::exit(found == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "bomb\\.png");
  }
}

// A picture above 2^26 pixels is refused from its header, naming the file and the size.
TEST(PictureLoader, PicturesAboveTheCapAreRefusedBeforeDecoding) {
  test::TTempDir dir;
  TBitmap32 src(8, 8);
  src.Clear(0xFF808080);
  std::string j = EncodeJpeg(src, 90);
  const size_t sof = j.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  j[sof + 5] = '\x20';  // height 8192
  j[sof + 6] = '\x00';
  j[sof + 7] = '\x20';  // width 8193
  j[sof + 8] = '\x01';
  test::WriteFile(dir / "big.jpg", j);
  try {
    LoadPictureFromFile(dir / "big.jpg");
    ADD_FAILURE() << "accepted";
  } catch (const ELumiError& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "big.jpg"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("8193 x 8192"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace lumi
