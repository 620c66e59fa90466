#include "tools/uGifEncoder.h"

#include <libimagequant.h>

#include <cstdint>
#include <vector>

#include "core/uErrors.h"
#include "tools/uFfmpegEncoder.h"

namespace lumi::tool {

namespace {

// 0xAARRGGBB words to the RGBA bytes the quantizer reads, opaque.
void ToRgba(const TBitmap32& frame, std::vector<liq_color>& out) {
  out.resize(static_cast<size_t>(frame.Width()) * static_cast<size_t>(frame.Height()));
  const TColor32* p = frame.Bits();
  for (size_t i = 0; i < out.size(); ++i) {
    const TColor32 c = p[i];
    out[i] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c),
              255};
  }
}

}  // namespace

struct TGifEncoder::TImpl {
  std::string FileName;
  int Width = 0, Height = 0;
  // The file is opened first, so that a missing encoder or folder fails before any frame.
  TFfmpegEncoder Out;
  // The clip's histogram, then its palette.
  liq_attr* Liq = nullptr;
  liq_histogram* Histogram = nullptr;
  liq_result* Palette = nullptr;
  std::vector<liq_color> Rgba;
  std::vector<unsigned char> Indexes;
  int Studied = 0;

  TImpl(const std::string& fileName, int width, int height, int fps)
      : FileName(fileName), Width(width), Height(height), Out(fileName, TVideoFormat::vfGif, width, height, fps) {
    Liq = liq_attr_create();
    Histogram = Liq ? liq_histogram_create(Liq) : nullptr;
    if (!Histogram) Fail("cannot start the GIF palette");
    liq_set_speed(Liq, 5);
  }
  ~TImpl() {
    if (Palette) liq_result_destroy(Palette);
    if (Histogram) liq_histogram_destroy(Histogram);
    if (Liq) liq_attr_destroy(Liq);
  }

  [[noreturn]] void Fail(const std::string& why) const { throw ELumiError(FileName + ": " + why); }

  liq_image* Image(const TBitmap32& frame) {
    ToRgba(frame, Rgba);
    liq_image* img = liq_image_create_rgba(Liq, Rgba.data(), Width, Height, 0);
    if (!img) Fail("cannot hand a frame to the GIF palette");
    return img;
  }

  void Study(const TBitmap32& frame) {
    CheckFrameSize(FileName, frame, Width, Height);
    liq_image* img = Image(frame);
    const liq_error err = liq_histogram_add_image(Histogram, Liq, img);
    liq_image_destroy(img);
    if (err != LIQ_OK) Fail("cannot take a frame into the GIF palette");
    ++Studied;
  }

  void MakePalette() {
    if (Studied == 0) Fail("the GIF's palette was made from no frame");
    if (liq_histogram_quantize(Histogram, Liq, &Palette) != LIQ_OK) Fail("cannot make the GIF's palette");
    // Plain nearest colours: no dither noise that would crawl from frame to frame.
    liq_set_dithering_level(Palette, 0.0f);
  }

  void Add(const TBitmap32& frame) {
    CheckFrameSize(FileName, frame, Width, Height);
    if (!Palette) MakePalette();
    liq_image* img = Image(frame);
    Indexes.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    const liq_error err = liq_write_remapped_image(Palette, img, Indexes.data(), Indexes.size());
    const liq_palette* pal = liq_get_palette(Palette);
    liq_image_destroy(img);
    if (err != LIQ_OK) Fail("cannot map a frame to the GIF's palette");
    uint32_t colours[256];
    for (unsigned i = 0; i < 256; ++i) {
      const liq_color c = i < pal->count ? pal->entries[i] : liq_color{0, 0, 0, 255};
      colours[i] = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
    Out.AddPaletted(Indexes.data(), colours);
  }
};

TGifEncoder::TGifEncoder(const std::string& fileName, int width, int height, int fps)
    : FImpl(std::make_unique<TImpl>(fileName, width, height, fps)) {}

TGifEncoder::~TGifEncoder() = default;

void TGifEncoder::Encode(const TClipPlayer& play) {
  play(TVideoPass::vpStudy, [this](const TBitmap32& frame, const std::vector<TRect>*) { FImpl->Study(frame); });
  play(TVideoPass::vpFrames, [this](const TBitmap32& frame, const std::vector<TRect>*) { FImpl->Add(frame); });
  FImpl->Out.Finish();
}

}  // namespace lumi::tool
