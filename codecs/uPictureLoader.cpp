#include "codecs/uPictureLoader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "codecs/uJpeg.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uFileRead.h"

namespace lumi {
namespace {

[[noreturn]] void Fail(const std::string& fileName, const std::string& why) {
  throw ELumiError(fileName + ": " + why);
}

void CheckSize(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) throw ELumiError("picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
  if (w * h > kMaxBitmapPixels)
    throw ELumiError("picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range (more than " +
                     std::to_string(kMaxBitmapPixels) + " pixels)");
}

// A picture file of the largest size, uncompressed, with room for its headers.
constexpr size_t kMaxPictureFileSize = static_cast<size_t>(kMaxBitmapPixels) * 4 + (1 << 20);

std::string ReadWholeFile(const std::string& fileName) { return ReadFileWhole(fileName, kMaxPictureFileSize); }

// ---- PNG: libpng reports errors by longjmp; that jump never leaves this block. ----
struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (n > s->Size - s->Pos) png_error(png, "unexpected end of PNG data");
  std::memcpy(out, s->Data + s->Pos, n);
  s->Pos += n;
}

void PngError(png_structp png, png_const_charp msg) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = msg ? msg : "PNG error";
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng takes a text chunk's (tEXt, zTXt, iTXt) claimed length in memory before it reads
// the chunk, whatever png_set_chunk_malloc_max says: a chunk of a few bytes that claims
// 2 GB costs 2 GB and seconds. So the chunk headers are walked first, and a chunk that
// claims more than the bytes left after its header is refused before libpng sees it.
// Answers the reason, or an empty string.
std::string CheckPngChunks(const uint8_t* data, size_t size) {
  size_t pos = 8;  // after the signature, which libpng checks
  while (size >= pos + 8) {
    const uint32_t length = static_cast<uint32_t>(data[pos]) << 24 | static_cast<uint32_t>(data[pos + 1]) << 16 |
                            static_cast<uint32_t>(data[pos + 2]) << 8 | data[pos + 3];
    std::string type;
    for (size_t i = 4; i < 8; ++i) {
      const char c = static_cast<char>(data[pos + i]);
      type += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '?';
    }
    const size_t left = size - pos - 8;
    if (length > left)
      return "PNG chunk " + type + " claims " + std::to_string(length) + " bytes, more than the " +
             std::to_string(left) + " left in the file";
    if (type == "IEND") break;
    pos += 8 + static_cast<size_t>(length) + 4;
  }
  return {};
}

// Returns an empty string on success, else the reason. No C++ object with a destructor
// lives across the setjmp: the rows are raw pointers into bmp, sized before the jump
// point is armed for reading the pixels.
std::string DecodePngData(const uint8_t* data, size_t size, TBitmap32& bmp, bool& hasAlpha) {
  std::string err;
  TPngSource src{data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, PngError, PngWarning);
  if (!png) return "cannot initialise the PNG reader";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "cannot initialise the PNG reader";
  }
  png_bytep* volatile rows = nullptr;  // read after a longjmp
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return err.empty() ? "corrupt PNG data" : err;
  }
  png_set_read_fn(png, &src, PngRead);
  // A chunk may claim up to 2 GB in a file of a few bytes: no chunk is given more than
  // 8 MB, and no more than a thousand ancillary chunks are kept.
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxBitmapPixels), static_cast<png_uint_32>(kMaxBitmapPixels));
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || static_cast<int64_t>(w) * h > kMaxBitmapPixels) {
    err = "picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range (more than " +
          std::to_string(kMaxBitmapPixels) + " pixels)";
    png_longjmp(png, 1);
  }
  const int colorType = png_get_color_type(png, info);
  hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);        // palette and grey to 8-bit RGB, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);           // bytes B, G, R, A = 0xAARRGGBB in memory
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected PNG row layout");
  bool allocated = true;
  try {
    bmp.SetSize(static_cast<int>(w), static_cast<int>(h));
  } catch (...) {
    allocated = false;
  }
  if (!allocated) png_error(png, "out of memory");
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(bmp.ScanLine(static_cast<int>(y)));
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  std::free(rows);
  rows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

// The chunk check apart from the jump buffer's function, so that no string of its own
// lives across the setjmp.
std::string DecodePng(const uint8_t* data, size_t size, TBitmap32& bmp, bool& hasAlpha) {
  std::string fault = CheckPngChunks(data, size);
  return fault.empty() ? DecodePngData(data, size, bmp, hasAlpha) : fault;
}

// ---- GIF ----
// giflib answers NULL for codes it has no text for.
std::string GifError(int code) {
  const char* t = GifErrorString(code);
  return t ? t : "error " + std::to_string(code);
}

TLoadedPicture DecodeGif(const std::string& fileName) {
  int err = 0;
  const int fd = OpenForReading(fileName);
  if (fd < 0) Fail(fileName, std::string("cannot open: ") + std::strerror(errno));
  try {
    CheckRegularFile(fd, fileName);
  } catch (...) {
    ::close(fd);
    throw;
  }
  GifFileType* gif = DGifOpenFileHandle(fd, &err);  // closes fd, also when it fails
  if (!gif) Fail(fileName, std::string("not a readable GIF: ") + GifError(err));
  struct TCloser {
    GifFileType* G;
    ~TCloser() {
      int e = 0;
      DGifCloseFile(G, &e);
    }
  } closer{gif};
  // Check the logical screen before the frames are read into memory.
  try {
    CheckSize(gif->SWidth, gif->SHeight);
  } catch (const ELumiError& e) {
    Fail(fileName, e.what());
  }
  // Only the first frame is wanted, so the records are read one by one up to it (not
  // DGifSlurp, which decodes every frame): the frame's size is checked before its raster
  // is allocated, and a damaged later frame does not matter.
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  std::vector<GifByteType> raster;
  for (;;) {
    GifRecordType rt;
    if (DGifGetRecordType(gif, &rt) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
    if (rt == TERMINATE_RECORD_TYPE) Fail(fileName, "GIF holds no picture");
    if (rt == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
      continue;
    }
    if (rt != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
    const GifImageDesc& d = gif->Image;
    try {
      CheckSize(d.Width, d.Height);
    } catch (const ELumiError& e) {
      Fail(fileName, std::string("frame ") + e.what());
    }
    raster.assign(static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height), 0);
    // Interlaced frames store their rows in four passes.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1)
        if (DGifGetLine(gif, &raster[static_cast<size_t>(y) * d.Width], d.Width) == GIF_ERROR)
          Fail(fileName, "corrupt GIF: " + GifError(gif->Error));
    break;
  }
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* cmap = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!cmap) Fail(fileName, "GIF has no colour table");
  TLoadedPicture out;
  out.HasAlpha = true;  // the screen outside the frame, and a keyed colour, are transparent
  out.Bitmap.SetSize(gif->SWidth, gif->SHeight);
  out.Bitmap.Clear(0);
  for (int y = 0; y < d.Height; ++y) {
    const int ty = d.Top + y;
    if (ty < 0 || ty >= gif->SHeight) continue;
    TColor32* row = out.Bitmap.ScanLine(ty);
    const GifByteType* src = raster.data() + static_cast<size_t>(y) * d.Width;
    for (int x = 0; x < d.Width; ++x) {
      const int tx = d.Left + x;
      if (tx < 0 || tx >= gif->SWidth) continue;
      const int ci = src[x];
      if (ci == gcb.TransparentColor || ci >= cmap->ColorCount) continue;
      const GifColorType& c = cmap->Colors[ci];
      row[tx] = 0xFF000000u | (TColor32(c.Red) << 16) | (TColor32(c.Green) << 8) | c.Blue;
    }
  }
  return out;
}

// ---- Windows metafiles ----
// The metafile loader draws a whole file before it tells its size, so the size it will
// draw at is worked out here first. A placeable file carries a bounding box in units of
// 1/inch of an inch, drawn at 72 dots an inch; a plain one is bounded by its 16-bit
// coordinates (at most 65535 twips, 3277 dots a side). Answers false when head is no
// metafile.
bool WmfSize(const uint8_t* head, size_t n, int64_t& w, int64_t& h) {
  auto word = [&](size_t at) { return static_cast<int>(head[at] | head[at + 1] << 8); };
  auto sword = [&](size_t at) { return static_cast<int>(static_cast<int16_t>(word(at))); };
  if (n >= 22 && GetLE32(head) == static_cast<int32_t>(0x9AC6CDD7u)) {
    // key, handle, left, top, right, bottom, units an inch
    const int inch = word(14);
    if (inch == 0) throw ELumiError("the metafile gives no scale (0 units an inch)");
    w = (std::abs(sword(10) - sword(6)) * int64_t{72} + inch - 1) / inch;
    h = (std::abs(sword(12) - sword(8)) * int64_t{72} + inch - 1) / inch;
    return true;
  }
  if (n >= 6 && (word(0) == 1 || word(0) == 2) && word(2) == 9 && (word(4) == 0x0100 || word(4) == 0x0300)) {
    w = h = 3277;
    return true;
  }
  return false;
}

// ---- everything else ----
// A BMP's header, checked before its loader sees it: the loader takes its buffer at the
// header size and the pixel offset the file claims (a 200-byte file can ask for 4 GB), and
// its raster at the size the header gives. False when the bytes are not a BMP.
bool CheckBmpHeader(const uint8_t* head, size_t headSize, int64_t fileSize) {
  if (headSize < 26 || head[0] != 'B' || head[1] != 'M') return false;
  const uint32_t pixels = static_cast<uint32_t>(GetLE32(head + 10));
  if (pixels > fileSize) throw ELumiError("BMP pixel offset " + std::to_string(pixels) + " lies past the end of the file");
  const uint32_t info = static_cast<uint32_t>(GetLE32(head + 14));
  int64_t w = 0, h = 0;
  if (info == 12) {
    w = head[18] | head[19] << 8;
    h = head[20] | head[21] << 8;
  } else if (info >= 16 && info <= 124) {
    w = GetLE32(head + 18);
    h = GetLE32(head + 22);
  } else {
    throw ELumiError("BMP header size " + std::to_string(info) + " is not one of a BMP");
  }
  CheckSize(w < 0 ? -w : w, h < 0 ? -h : h);
  return true;
}

TLoadedPicture DecodePixbuf(const std::string& fileName, const uint8_t* head, size_t headSize, int64_t fileSize) {
  int w = 0, h = 0;
  bool known = false;
  try {
    int64_t mw = 0, mh = 0;
    // Metafiles first: asking their loader for the size only makes it complain.
    CheckBmpHeader(head, headSize, fileSize);
    if ((known = WmfSize(head, headSize, mw, mh))) CheckSize(mw, mh);
    else if ((known = gdk_pixbuf_get_file_info(fileName.c_str(), &w, &h) != nullptr)) CheckSize(w, h);
  } catch (const ELumiError& e) {
    Fail(fileName, e.what());
  }
  if (!known) Fail(fileName, "unknown picture format");
  GError* gerr = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(fileName.c_str(), &gerr);
  if (!pb) {
    std::string why = gerr ? gerr->message : "cannot read the picture";
    if (gerr) g_error_free(gerr);
    Fail(fileName, why);
  }
  struct TUnref {
    GdkPixbuf* P;
    ~TUnref() { g_object_unref(P); }
  } unref{pb};
  w = gdk_pixbuf_get_width(pb);
  h = gdk_pixbuf_get_height(pb);
  try {
    CheckSize(w, h);
  } catch (const ELumiError& e) {
    Fail(fileName, e.what());
  }
  const int nch = gdk_pixbuf_get_n_channels(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  if (gdk_pixbuf_get_bits_per_sample(pb) != 8 || nch < 3) Fail(fileName, "unsupported pixel layout");
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  TLoadedPicture out;
  out.HasAlpha = alpha;
  out.Bitmap.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    const guchar* s = px + static_cast<size_t>(y) * stride;
    TColor32* d = out.Bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, s += nch)
      d[x] = (TColor32(alpha ? s[3] : 0xFF) << 24) | (TColor32(s[0]) << 16) | (TColor32(s[1]) << 8) | s[2];
  }
  return out;
}

}  // namespace

TLoadedPicture LoadPngFromMemory(const uint8_t* data, size_t size) {
  TLoadedPicture out;
  std::string err = DecodePng(data, size, out.Bitmap, out.HasAlpha);
  if (!err.empty()) throw ELumiError(err);
  return out;
}

TLoadedPicture LoadGifFirstFrame(const std::string& fileName) { return DecodeGif(fileName); }

namespace {

TLoadedPicture LoadPicture(const std::string& fileName) {
  uint8_t head[44] = {};
  size_t n = 0;
  int64_t fileSize = 0;
  {
    // Without blocking, and only a regular file: a pipe or a device must not hang the load.
    const int fd = OpenForReading(fileName);
    if (fd < 0) Fail(fileName, std::string("cannot open: ") + std::strerror(errno));
    ssize_t r = -1;
    try {
      CheckRegularFile(fd, fileName);
      struct stat st {};
      if (::fstat(fd, &st) == 0) fileSize = st.st_size;
      r = ::pread(fd, head, sizeof head, 0);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    n = r > 0 ? static_cast<size_t>(r) : 0;
    if (n < 3) Fail(fileName, "too short for a picture");
  }
  // An enhanced metafile: its first record is the header (type 1) with " EMF" at 40.
  // Debian has no loader for it, so the user learns what is wrong with the file.
  if (std::memcmp(head, "\x01\0\0\0", 4) == 0 && std::memcmp(head + 40, " EMF", 4) == 0)
    Fail(fileName, "EMF pictures are not supported");
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    const std::string d = ReadWholeFile(fileName);
    TLoadedPicture out;
    try {
      DecodeJpeg(reinterpret_cast<const uint8_t*>(d.data()), d.size(), out.Bitmap);
    } catch (const ELumiError& e) {
      Fail(fileName, e.what());
    }
    return out;
  }
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    const std::string d = ReadWholeFile(fileName);
    TLoadedPicture out;
    std::string err = DecodePng(reinterpret_cast<const uint8_t*>(d.data()), d.size(), out.Bitmap, out.HasAlpha);
    if (!err.empty()) Fail(fileName, err);
    return out;
  }
  if (std::memcmp(head, "GIF8", 4) == 0) return DecodeGif(fileName);
  return DecodePixbuf(fileName, head, n, fileSize);
}

}  // namespace

TLoadedPicture LoadPictureFromFile(const std::string& fileName) {
  try {
    return LoadPicture(fileName);
  } catch (const std::bad_alloc&) {
    Fail(fileName, "out of memory decoding the picture");
  }
}

}  // namespace lumi
