#include "codecs/uJpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "core/uErrors.h"

namespace lumi {
namespace {

struct THandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};
using THandle = std::unique_ptr<void, THandleCloser>;

[[noreturn]] void Fail(tjhandle h, const std::string& what) {
  throw ELumiError(what + ": " + tjGetErrorStr2(h));
}

// Pixels 0xAARRGGBB in little-endian memory are the bytes B, G, R, A.
constexpr int kPixelFormatIn = TJPF_BGRX;
constexpr int kPixelFormatOut = TJPF_BGRA;  // the decoder fills the fourth byte with 0xFF

// The scans (SOS segments) of a stream, counted by walking its segments and stepping
// over the entropy-coded data; stops at the end of the image or of the bytes.
int CountScans(const uint8_t* d, size_t n) {
  int scans = 0;
  size_t i = 2;  // after SOI
  while (i + 1 < n) {
    if (d[i] != 0xFF || d[i + 1] == 0xFF) {  // stray bytes or fill before a marker
      ++i;
      continue;
    }
    const uint8_t m = d[i + 1];
    if (m == 0xD9) break;
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    if (i + 3 >= n) break;
    i += 2 + ((static_cast<size_t>(d[i + 2]) << 8) | d[i + 3]);
    if (m != 0xDA) continue;
    ++scans;
    // The coded data runs to the next marker that is neither a stuffed zero nor a restart.
    while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7))) ++i;
  }
  return scans;
}

// Every scan of a progressive stream passes over the whole picture's coefficients, so a
// small file of many scans costs seconds. Encoders make about ten; the largest picture
// may have 32, a smaller one more in proportion, never above the decoder's own limit.
int MaxScans(int width, int height) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  return static_cast<int>(std::clamp<int64_t>(32 * kMaxBitmapPixels / std::max<int64_t>(pixels, 1), 32, 500));
}

}  // namespace

std::string EncodeJpeg(const TBitmap32& bmp, int quality) {
  if (bmp.Empty()) throw ELumiError("cannot encode an empty picture as JPEG");
  THandle h(tjInitCompress());
  if (!h) throw ELumiError("JPEG encoder: cannot initialise");
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  if (tjCompress2(h.get(), reinterpret_cast<const unsigned char*>(bmp.Bits()), bmp.Width(),
                  bmp.Width() * 4, bmp.Height(), kPixelFormatIn, &out, &outSize, TJSAMP_420, quality, 0) != 0) {
    tjFree(out);
    Fail(h.get(), "JPEG encoding failed");
  }
  std::string s(reinterpret_cast<const char*>(out), outSize);
  tjFree(out);
  return s;
}

static void Header(tjhandle h, const uint8_t* data, size_t size, int& width, int& height) {
  int subsamp = 0, colorspace = 0;
  if (size == 0 || tjDecompressHeader3(h, data, static_cast<unsigned long>(size), &width, &height, &subsamp,
                                       &colorspace) != 0)
    Fail(h, "not a readable JPEG picture");
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxBitmapPixels)
    throw ELumiError("JPEG picture size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is out of range");
}

void ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height) {
  THandle h(tjInitDecompress());
  if (!h) throw ELumiError("JPEG decoder: cannot initialise");
  Header(h.get(), data, size, width, height);
}

void DecodeJpeg(const uint8_t* data, size_t size, TBitmap32& bmp) { DecodeJpegAtLeast(data, size, 0, 0, bmp); }

void DecodeJpegAtLeast(const uint8_t* data, size_t size, int minWidth, int minHeight, TBitmap32& bmp) {
  THandle h(tjInitDecompress());
  if (!h) throw ELumiError("JPEG decoder: cannot initialise");
  int w = 0, ht = 0;
  Header(h.get(), data, size, w, ht);
  if (const int scans = CountScans(data, size); scans > MaxScans(w, ht))
    throw ELumiError("JPEG picture of " + std::to_string(w) + " x " + std::to_string(ht) + " has " +
                     std::to_string(scans) + " scans, more than the " + std::to_string(MaxScans(w, ht)) + " allowed");
  if (minWidth > 0 && minHeight > 0) {
    int n = 0;
    const tjscalingfactor* f = tjGetScalingFactors(&n);
    int bestW = w, bestH = ht;
    for (int i = 0; f && i < n; ++i) {
      if (f[i].num >= f[i].denom) continue;
      const int sw = TJSCALED(w, f[i]), sh = TJSCALED(ht, f[i]);
      if (sw >= minWidth && sh >= minHeight && sw < bestW) {
        bestW = sw;
        bestH = sh;
      }
    }
    w = bestW;
    ht = bestH;
  }
  bmp.SetSize(w, ht);
  // LIMITSCANS refuses progressive streams with absurd scan counts (a cheap way to make
  // a small file take minutes to decode).
  if (tjDecompress2(h.get(), data, static_cast<unsigned long>(size), reinterpret_cast<unsigned char*>(bmp.Bits()),
                    w, w * 4, ht, kPixelFormatOut, TJFLAG_LIMITSCANS) != 0) {
    // Warnings (a truncated but displayable stream) leave a usable picture; only fatal
    // errors refuse it.
    if (tjGetErrorCode(h.get()) == TJERR_FATAL) {
      bmp.SetSize(0, 0);
      Fail(h.get(), "JPEG decoding failed");
    }
  }
}

}  // namespace lumi
