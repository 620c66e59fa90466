#include "core/uPngWrite.h"

#include <png.h>

#include <cerrno>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/uAtomicFile.h"
#include "core/uErrors.h"

namespace lumi {
namespace {

// libpng reports errors by longjmp; everything that jumps stays in this function, which
// owns no C++ object with a destructor between setjmp and the calls that may jump.
bool WritePng(FILE* f, const TBitmap32& bmp, png_bytep row, char* err, size_t errSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    std::snprintf(err, errSize, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(err, errSize, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::snprintf(err, errSize, "write error");
    return false;
  }
  png_init_io(png, f);
  const int w = bmp.Width(), h = bmp.Height();
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Frames are many and large: fast compression matters more than the last few percent.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const TColor32* src = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<png_byte>(src[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void SavePngRGB(const TBitmap32& bmp, const std::string& fileName) {
  if (bmp.Empty()) throw ELumiError(fileName + ": cannot write an empty picture");
  // A new file renamed over the name: an earlier frame stays whole until this one is, and
  // a link someone else planted in the folder is refused rather than written through.
  TAtomicFile out(fileName);
  out.SkipDiskFlush();
  const int fd = ::dup(out.Fd());
  FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (f == nullptr) {
    if (fd >= 0) ::close(fd);
    throw ELumiError(fileName + ": " + std::strerror(errno));
  }
  std::vector<png_byte> row(static_cast<size_t>(bmp.Width()) * 3);
  char err[128] = {0};
  const bool ok = WritePng(f, bmp, row.data(), err, sizeof err);
  const int closeErr = std::fclose(f) == 0 ? 0 : errno;
  if (!ok) throw ELumiError(fileName + ": " + err);
  if (closeErr != 0) throw ELumiError(fileName + ": " + std::strerror(closeErr));
  out.Commit();
}

}  // namespace lumi
