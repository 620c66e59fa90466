/*
 * Manages pixel memory, owned in FBits or borrowed through Attach, and copies, clears and scales
 * it. SetSize and Detach store the size and then call Own, which derives the stride from it and
 * points FData at the new buffer. Copies run through Assign into CopyPixels, moves through
 * SwapPixels.
 */
#include "core/uBitmap32.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/uErrors.h"

namespace lumi {

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. Callers
// check before changing a member, so a refused size leaves the bitmap as it was.
static void CheckSize(int width, int height) {
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kMaxBitmapPixels)
    throw ELumiError("bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is out of range");
}

TBitmap32::TBitmap32(const TBitmap32& other)
    : MasterAlpha(other.MasterAlpha), DrawMode(other.DrawMode), OnPixelCombine(other.OnPixelCombine) {
  Assign(other);
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
  if (&other == this) return *this;
  // A copy owns its pixels, whatever this bitmap showed before.
  if (FView) Detach();
  Assign(other);
  MasterAlpha = other.MasterAlpha;
  DrawMode = other.DrawMode;
  OnPixelCombine = other.OnPixelCombine;
  return *this;
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : MasterAlpha(other.MasterAlpha), DrawMode(other.DrawMode), OnPixelCombine(std::move(other.OnPixelCombine)) {
  SwapPixels(other);
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
  if (&other == this) return *this;
  SwapPixels(other);
  // After the swap other holds this bitmap's former pixels; Detach frees them, or lets go of them
  // if they were a view.
  other.Detach();
  MasterAlpha = other.MasterAlpha;
  DrawMode = other.DrawMode;
  OnPixelCombine = std::move(other.OnPixelCombine);
  return *this;
}

void TBitmap32::Own(size_t pixels) {
  // A new vector, not assign(): assign keeps the capacity of a larger earlier size. Its
  // pixels are zero as allocated.
  decltype(FBits)(pixels).swap(FBits);
  FData = FBits.data();
  FStride = FWidth;
  FView = false;
}

void TBitmap32::SetSize(int width, int height) {
  CheckSize(width, height);
  // An unchanged size keeps the old pixels, and a view stays a view; a caller that needs zeros has
  // to call Clear.
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  Own(static_cast<size_t>(width) * height);
}

void TBitmap32::Attach(TColor32* bits, int width, int height, int stride) {
  CheckSize(width, height);
  if (stride < width || (bits == nullptr && width > 0 && height > 0))
    throw ELumiError("a bitmap view needs pixels and a stride of at least its width");
  decltype(FBits)().swap(FBits);
  FData = bits;
  FWidth = width;
  FHeight = height;
  FStride = stride;
  FView = true;
}

void TBitmap32::Detach() {
  FWidth = FHeight = 0;
  Own(0);
}

void TBitmap32::Clear(TColor32 color) {
  if (Contiguous()) {
    std::fill(FData, FData + static_cast<size_t>(FWidth) * FHeight, color);
    return;
  }
  // The gaps between a view's rows belong to its owner and stay untouched: width 100 with stride
  // 128 skips 28 pixels.
  for (int y = 0; y < FHeight; ++y) std::fill(ScanLine(y), ScanLine(y) + FWidth, color);
}

void TBitmap32::Assign(const TBitmap32& src) {
  if (&src == this) return;
  // A view of src's size skips this block, so the pixels it shows are overwritten; operator=
  // detaches first to avoid that.
  if (!FView || FWidth != src.FWidth || FHeight != src.FHeight) {
    const size_t n = static_cast<size_t>(src.FWidth) * src.FHeight;
    FWidth = src.FWidth;
    FHeight = src.FHeight;
    // The same buffer reused, or one of exactly the new size.
    if (FView || FBits.size() != n) Own(n);
    // A reused buffer may have another shape: 200 x 100 and 100 x 200 both hold 20000 pixels, but
    // the stride drops from 200 to 100.
    FStride = FWidth;
  }
  CopyPixels(src, *this);
}

void CopyPixels(const TBitmap32& src, TBitmap32& dst) {
  if (src.Empty() || src.Bits() == dst.Bits()) return;
  if (src.Contiguous() && dst.Contiguous()) {
    std::memcpy(dst.Bits(), src.Bits(), src.ByteSize());
    return;
  }
  const size_t bytes = static_cast<size_t>(src.Width()) * sizeof(TColor32);
  for (int y = 0; y < src.Height(); ++y) std::memcpy(dst.ScanLine(y), src.ScanLine(y), bytes);
}

cairo_surface_t* CreateCairoSurface(TBitmap32& bmp, bool withAlpha) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bmp.Bits()),
                                             withAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             bmp.Width(), bmp.Height(), bmp.Stride() * 4);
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
  // The scale must come before the source, since cairo ties the source pattern to the
  // transformation in force when it is set.
  cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(),
              static_cast<double>(dst.Height()) / src.Height());
  cairo_set_source_surface(cr, ss, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Filter samples past the border repeat the edge pixels; otherwise the edges would fade towards
  // transparent.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(ds);
  cairo_surface_destroy(ds);
  cairo_surface_destroy(ss);
  const TColor32 alpha = src.Bits()[0] & 0xFF000000u;
  for (int y = 0; y < dst.Height(); ++y) {
    TColor32* p = dst.ScanLine(y);
    for (int x = 0; x < dst.Width(); ++x) p[x] = (p[x] & 0x00FFFFFFu) | alpha;
  }
}

void StretchNearest(const TBitmap32& src, TBitmap32& dst) {
  if (dst.Empty()) return;
  if (src.Empty()) {
    dst.Clear(0);
    return;
  }
  const int dw = dst.Width(), dh = dst.Height(), sw = src.Width(), sh = src.Height();
  std::vector<int> xs(dw);
  // Source columns are worked out once for all rows. With sw = 4 and dw = 8, x = 7 gives 28 / 8 =
  // 3, the last column; x < dw keeps the result below sw.
  for (int x = 0; x < dw; ++x) xs[x] = static_cast<int>(static_cast<int64_t>(x) * sw / dw);
  for (int y = 0; y < dh; ++y) {
    const TColor32* srow = src.ScanLine(static_cast<int>(static_cast<int64_t>(y) * sh / dh));
    TColor32* drow = dst.ScanLine(y);
    for (int x = 0; x < dw; ++x) drow[x] = srow[xs[x]];
  }
}

}  // namespace lumi
