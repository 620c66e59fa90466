#pragma once
// JPEG through libjpeg-turbo's TurboJPEG API. Project files need baseline JFIF streams:
// 4:2:0 YCbCr, not progressive, at a given quality (90 for the picture, 80 for the
// thumbnail). Errors throw ELumiError with the library's message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/uBitmap32.h"

namespace lumi {

constexpr int kPictureJpegQuality = 90;
constexpr int kThumbnailJpegQuality = 80;

// The bitmap's colour (the alpha byte is ignored) as a complete JFIF stream. The bitmap
// must not be empty.
std::string EncodeJpeg(const TBitmap32& bmp, int quality);

// Width and height from the stream's header, without decoding (refused like DecodeJpeg
// when out of range).
void ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height);

// Decodes a whole stream into bmp (resized to the picture); every alpha byte is 0xFF. The
// header's size is checked against kMaxBitmapPixels before anything is allocated.
void DecodeJpeg(const uint8_t* data, size_t size, TBitmap32& bmp);
// The same, shrunk while decoding by the smallest of the decoder's scaling factors that
// still gives at least minWidth x minHeight (the whole size when none does, or when both
// are 0): a picture shown smaller than it is stored is decoded once, at about the size it
// is shown, instead of at full size and then shrunk.
void DecodeJpegAtLeast(const uint8_t* data, size_t size, int minWidth, int minHeight, TBitmap32& bmp);

}  // namespace lumi
