/*
 * Turns pixels and palette indices held in memory into picture files on disk. SavePicture copies a
 * bitmap into a pixbuf and lets gdk-pixbuf encode it. SaveGif drives giflib in the order of the
 * GIF stream: version, screen, loop extension, then a control block and an image for each frame.
 * The first throws when saving fails, the second when the file can't be opened.
 */
#include "objects/uObjectPictures_support.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>

#include <stdexcept>

namespace lumi::test {

void SavePicture(const std::string& path, const TBitmap32& bmp, const char* format, bool withAlpha) {
  const int w = bmp.Width(), h = bmp.Height(), n = withAlpha ? 4 : 3;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, w, h);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  // gdk-pixbuf pads rows to 4 bytes, so a row is reached by its stride: 3 RGB pixels take 9 bytes,
  // but the next row starts at 12.
  const int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = bmp.Pixel(x, y);
      guchar* p = px + y * stride + x * n;
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      if (withAlpha) p[3] = c >> 24;
    }
  GError* err = nullptr;
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), format, &err, nullptr);
  g_object_unref(pb);
  if (!ok) {
    std::string why = err ? err->message : "save failed";
    if (err) g_error_free(err);
    throw std::runtime_error(path + ": " + why);
  }
}

void SaveGif(const std::string& path, int width, int height, const std::vector<uint32_t>& colors,
             const std::vector<TTestGifFrame>& frames, int loopCount) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) throw std::runtime_error("cannot write " + path);
  // giflib makes colour maps only in powers of two: 5 colours become 8 entries, the last 3 black.
  int size = 2;
  while (size < static_cast<int>(colors.size())) size *= 2;
  std::vector<GifColorType> c(static_cast<size_t>(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < colors.size(); ++i)
    c[i] = {static_cast<GifByteType>(colors[i] >> 16), static_cast<GifByteType>(colors[i] >> 8), static_cast<GifByteType>(colors[i])};
  ColorMapObject* map = GifMakeMapObject(size, c.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  if (loopCount >= 0) {
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    // Sub-block id 1, then the count with its low byte first: 300 gives 0x2C, 0x01. A count of 0
    // loops forever.
    const unsigned char sub[3] = {1, static_cast<unsigned char>(loopCount & 0xFF), static_cast<unsigned char>(loopCount >> 8)};
    EGifPutExtensionBlock(gif, 3, sub);
    EGifPutExtensionTrailer(gif);
  }
  for (const TTestGifFrame& f : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = f.Disposal;
    gcb.DelayTime = f.DelayCs;
    gcb.TransparentColor = f.TransparentIndex;
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
    EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, false, nullptr);
    // EGifPutLine wants a non-const pointer, hence the copy. Indices must hold Width * Height
    // entries, row by row.
    std::vector<uint8_t> idx = f.Indices;
    for (int y = 0; y < f.Height; ++y) EGifPutLine(gif, idx.data() + static_cast<size_t>(y) * f.Width, f.Width);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
}

}  // namespace lumi::test
