#pragma once
// Where image objects get their pixels. The picture codecs live in project/, above the
// objects, so the layer that plays objects installs its loader here before the first
// Play (the engine's object overlay does, with the project's picture loader); tests
// install their own.
//
// The loader answers straight 0xAARRGGBB pixels (0xFF alpha for formats without alpha)
// and whether the file carries transparency; it throws ELumiError naming the file when
// the file cannot be read, and refuses sizes above kMaxBitmapPixels before allocating.
// Installed once from the main thread; called on the main thread (object Init).
#include <cstdint>
#include <functional>
#include <string>

#include "core/uBitmap32.h"

namespace lumi {

struct TObjectPicture {
  TBitmap32 Bitmap;
  bool HasAlpha = false;
};

using TObjectPictureLoader = std::function<TObjectPicture(const std::string& fileName)>;

void SetObjectPictureLoader(TObjectPictureLoader loader);
// Throws ELumiError when no loader is installed or the file cannot be read.
TObjectPicture LoadObjectPicture(const std::string& fileName);

// A stored Windows colour (0x00BBGGRR, or 0x80000000 | index for a system colour, which
// takes the stock Windows value) as 0x00BBGGRR.
uint32_t ResolveWinColor(int32_t color);

// A warning about one object's file on stderr; the scene plays on without it.
void WarnObjectFile(const std::string& fileName, const std::string& why);

}  // namespace lumi
