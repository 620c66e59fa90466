#pragma once
// TImgObject: a still picture; a PNG brings its own alpha channel. The picture file comes
// through the picture codecs and is drawn with a key colour or, for PNG files, the file's
// own alpha channel.
//
// Threads and calls: those of every object (objects/uAnimObject.h): Init and LoadImage
// run on the main thread while the motion thread is paused; the renderer reads the
// bitmaps and the per-pixel rules every frame.
#include <cstdint>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "objects/uAnimImgObject.h"

namespace lumi {

class TImgObject : public TAnimImgObject {
public:
  TImgObject();
  ~TImgObject() override;
  std::string ObjType() const override { return "IMG"; }
  // Loads the picture (through the picture codecs), sets the alpha from
  // Opacity and runs the base Init. A missing file leaves everything as it is; a file
  // that cannot be read leaves the object without a picture, with a warning on stderr.
  void Init() override;
  // Throws ELumiError when the file exists but cannot be read.
  void LoadImage(const std::string& fileName);

  // The per-pixel rules of the drawing: F source, B destination, M blend weight.
  void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const;
  // The blend weight of column X, row Y of the drawn part (own size only).
  void PixelGetAlpha(int32_t X, int32_t Y, TColor32& alpha) const;
  // Whether the drawing takes the weight per pixel from the PNG's alpha.
  bool UsesPixelAlpha() const { return FTransparent && FTransparentType == ttGif && FPngHasAlpha; }
  // Whether pixels equal to the key colour are skipped.
  bool SkipsKeyColor() const { return FTransparent && !(FPngImg && FTransparentType == ttGif); }

  bool Png() const { return FPngImg; }
  bool PngHasAlpha() const { return FPngHasAlpha; }
  const std::vector<uint8_t>& PngAlpha() const { return FPngAlpha; }
  // The same alphas for the mirrored bitmap (column x holds column width - 1 - x).
  const std::vector<uint8_t>& FlipAlpha() const { return FFlipAlpha; }
  // Per row of the picture, the columns outside which PngAlpha is 0 (empty for a row that
  // is wholly transparent), or nothing when PngAlpha is not the picture's size: the drawing
  // need not touch the frame outside them.
  const std::vector<TColumnSpan>& AlphaSpans() const { return FAlphaSpans; }

protected:
  // AlphaSpans from PngAlpha, after PngAlpha changes.
  void FindAlphaSpans();

  bool FPngImg = false;
  bool FPngHasAlpha = false;
  std::vector<uint8_t> FPngAlpha;  // one alpha per pixel, rows from the top
  std::vector<uint8_t> FFlipAlpha;
  std::vector<TColumnSpan> FAlphaSpans;  // one per row while PngAlpha is set
};

}  // namespace lumi
