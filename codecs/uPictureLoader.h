#pragma once
// Picture files into 32-bit bitmaps: JPEG (TurboJPEG), PNG (libpng), the first frame of a
// GIF (giflib) and every other format gdk-pixbuf knows (BMP, ICO, TIFF, and through the
// loaders scripts/install-deps adds, WMF, WebP and HEIF/HEIC). EMF has no loader on
// Debian and is refused by name. The format is recognised by the file's first bytes, not
// its name. Sizes are checked against
// kMaxBitmapPixels before pixels are allocated. Errors throw ELumiError naming the file.
//
// Pixels come back as straight (not premultiplied) 0xAARRGGBB; formats without alpha
// give 0xFF in every alpha byte.
#include <cstdint>
#include <string>

#include "core/uBitmap32.h"

namespace lumi {

struct TLoadedPicture {
  TBitmap32 Bitmap;
  bool HasAlpha = false;  // the file carries transparency (alpha channel or GIF/PNG key)
};

TLoadedPicture LoadPictureFromFile(const std::string& fileName);

// PNG from memory or a file; kept public for the object pictures.
TLoadedPicture LoadPngFromMemory(const uint8_t* data, size_t size);

// The first frame of a GIF drawn on its logical screen (transparent where it draws
// nothing).
TLoadedPicture LoadGifFirstFrame(const std::string& fileName);

}  // namespace lumi
