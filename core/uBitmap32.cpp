#include "core/uBitmap32.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/uErrors.h"

namespace lumi {

void TBitmap32::SetSize(int width, int height) {
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kMaxBitmapPixels)
    throw ELumiError("bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is out of range");
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  // A new vector, not assign(): assign keeps the capacity of a larger earlier size. Its
  // pixels are zero as allocated.
  decltype(FBits)(static_cast<size_t>(width) * height).swap(FBits);
}

void TBitmap32::Clear(TColor32 color) { std::fill(FBits.begin(), FBits.end(), color); }

void TBitmap32::Assign(const TBitmap32& src) {
  if (&src == this) return;
  FWidth = src.FWidth;
  FHeight = src.FHeight;
  // The same buffer reused, or one of exactly the new size; copied in one pass.
  if (FBits.size() != src.FBits.size()) decltype(FBits)(src.FBits.size()).swap(FBits);
  if (!FBits.empty()) std::memcpy(FBits.data(), src.FBits.data(), ByteSize());
}

cairo_surface_t* CreateCairoSurface(TBitmap32& bmp, bool withAlpha) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bmp.Bits()),
                                             withAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             bmp.Width(), bmp.Height(), bmp.Width() * 4);
}

void StretchSmooth(const TBitmap32& src, TBitmap32& dst) {
  if (dst.Empty()) return;
  if (src.Empty()) {
    dst.Clear(0);
    return;
  }
  // The alpha byte travels untouched only through ARGB32; pictures here are opaque in
  // meaning, so scale as RGB24 and restore the alpha byte as the top-left source pixel's.
  TBitmap32& s = const_cast<TBitmap32&>(src);  // cairo wants a mutable pointer; it only reads
  cairo_surface_t* ss = CreateCairoSurface(s, false);
  cairo_surface_t* ds = CreateCairoSurface(dst, false);
  cairo_t* cr = cairo_create(ds);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(),
              static_cast<double>(dst.Height()) / src.Height());
  cairo_set_source_surface(cr, ss, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(ds);
  cairo_surface_destroy(ds);
  cairo_surface_destroy(ss);
  const TColor32 alpha = src.Bits()[0] & 0xFF000000u;
  TColor32* p = dst.Bits();
  const size_t n = static_cast<size_t>(dst.Width()) * dst.Height();
  for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0x00FFFFFFu) | alpha;
}

void StretchNearest(const TBitmap32& src, TBitmap32& dst) {
  if (dst.Empty()) return;
  if (src.Empty()) {
    dst.Clear(0);
    return;
  }
  const int dw = dst.Width(), dh = dst.Height(), sw = src.Width(), sh = src.Height();
  std::vector<int> xs(dw);
  for (int x = 0; x < dw; ++x) xs[x] = static_cast<int>(static_cast<int64_t>(x) * sw / dw);
  for (int y = 0; y < dh; ++y) {
    const TColor32* srow = src.ScanLine(static_cast<int>(static_cast<int64_t>(y) * sh / dh));
    TColor32* drow = dst.ScanLine(y);
    for (int x = 0; x < dw; ++x) drow[x] = srow[xs[x]];
  }
}

}  // namespace lumi
