#pragma once
// TBitmap32: a raster of 32-bit pixels 0xAARRGGBB (blue in the lowest byte), stored
// contiguously row after row with no padding (stride = width * 4, which is also what
// cairo wants for CAIRO_FORMAT_RGB24/ARGB32, so cairo surfaces are made over the pixels
// without copying).
//
// MasterAlpha, DrawMode and OnPixelCombine are carried for the drawing code of the
// overlays: a bitmap drawn onto another uses them to decide how its pixels combine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace lumi {

using TColor32 = uint32_t;

enum TDrawMode : uint8_t { dmOpaque, dmBlend, dmCustom };

// F: foreground (source) pixel, B: background (destination) pixel, M: master alpha.
using TPixelCombineEvent = std::function<void(TColor32 F, TColor32& B, TColor32 M)>;

// The largest raster the program accepts anywhere (2^26 pixels, e.g. 8192 x 8192: 256 MiB
// of pixels). Pictures and masks above it are refused before they are decoded, so that a
// small hostile file cannot make the player take gigabytes.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;

// Pixel memory comes zeroed from calloc, and a new element is left as it is: a fresh
// raster then costs no pass of its own (a large block comes from the system already
// zeroed, its pages touched first by whoever fills them), which is most of the price of a
// picture, mask or frame made at start-up.
template <class T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <class U>
  TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}  // already zero
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const TZeroedAllocator<U>&) const noexcept { return true; }
};

class TBitmap32 {
public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { SetSize(width, height); }

  // Resizes; every pixel becomes 0 when the size changes, and a smaller size gives the
  // memory of the larger one back. Throws ELumiError for a negative size or one above
  // kMaxBitmapPixels.
  void SetSize(int width, int height);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int y) { return FBits.data() + static_cast<size_t>(y) * FWidth; }
  const TColor32* ScanLine(int y) const { return FBits.data() + static_cast<size_t>(y) * FWidth; }
  TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }
  size_t ByteSize() const { return FBits.size() * sizeof(TColor32); }
  size_t AllocatedBytes() const { return FBits.capacity() * sizeof(TColor32); }

  void Clear(TColor32 color = 0);
  // Size and pixels, not the drawing settings; the memory is the size of src's pixels.
  void Assign(const TBitmap32& src);
  // Exchanges size and pixels (not the drawing settings) without copying.
  void SwapPixels(TBitmap32& other) noexcept {
    FBits.swap(other.FBits);
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
  }

  uint8_t MasterAlpha = 255;
  TDrawMode DrawMode = dmOpaque;
  TPixelCombineEvent OnPixelCombine;

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor32, TZeroedAllocator<TColor32>> FBits;
};

// A cairo image surface over the bitmap's pixels (no copy). RGB24 ignores the alpha byte
// (frames on screen); ARGB32 treats the pixels as premultiplied. The caller destroys it,
// and the bitmap must not be resized while it lives.
cairo_surface_t* CreateCairoSurface(TBitmap32& bmp, bool withAlpha = false);

// dst keeps its size and receives the whole of src scaled to it.
// Smooth: a good filter that does not alias when shrinking (pixman's separable filter).
void StretchSmooth(const TBitmap32& src, TBitmap32& dst);
// Nearest pixel, no blending: dst(x, y) = src(x * sw / dw, y * sh / dh).
void StretchNearest(const TBitmap32& src, TBitmap32& dst);

// Windows colour 0x00BBGGRR <-> pixel 0xAARRGGBB (alpha byte of the result is 0).
inline TColor32 WinColorToColor32(uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline uint32_t Color32ToWinColor(TColor32 c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace lumi
