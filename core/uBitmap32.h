#pragma once
// TBitmap32: a raster of 32-bit pixels 0xAARRGGBB (blue in the lowest byte), row after
// row. A bitmap owns its pixels, stored contiguously (stride = width), unless it is a
// view: Attach makes it show pixels someone else owns (a window's shared-memory image),
// rows Stride() pixels apart, which it never frees or resizes. The owner keeps them alive
// while the view is attached; SetSize to another size, or Detach, makes the bitmap own
// memory again. A copy always owns its pixels; a move takes the view along. cairo
// surfaces are made over the pixels with the same stride, without copying.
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
  TBitmap32(const TBitmap32& other);
  TBitmap32& operator=(const TBitmap32& other);
  TBitmap32(TBitmap32&& other) noexcept;
  TBitmap32& operator=(TBitmap32&& other) noexcept;
  ~TBitmap32() = default;

  // Resizes; every pixel becomes 0 when the size changes, and a smaller size gives the
  // memory of the larger one back (a view of another size becomes a bitmap of its own).
  // Throws ELumiError for a negative size or one above kMaxBitmapPixels.
  void SetSize(int width, int height);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  // Pixels from one row to the next (Width() unless a view says otherwise).
  int Stride() const { return FStride; }
  // The rows follow one another without a gap: Bits() holds Width() * Height() pixels.
  bool Contiguous() const { return FStride == FWidth || FHeight <= 1; }

  // Shows width x height pixels at bits, rows stride pixels apart (stride >= width),
  // without taking them: the owned memory is given back, and pixels are neither cleared
  // nor freed. Throws ELumiError for a size out of range or a null bits with a size.
  void Attach(TColor32* bits, int width, int height, int stride);
  // Back to an empty bitmap of its own.
  void Detach();
  bool IsView() const { return FView; }

  // The first pixel; the whole raster only when Contiguous().
  TColor32* Bits() { return FData; }
  const TColor32* Bits() const { return FData; }
  TColor32* ScanLine(int y) { return FData + static_cast<ptrdiff_t>(y) * FStride; }
  const TColor32* ScanLine(int y) const { return FData + static_cast<ptrdiff_t>(y) * FStride; }
  TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }
  // The pixels' bytes, Width() * Height() * 4 (rows apart in a view with a wider stride).
  size_t ByteSize() const { return static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight) * sizeof(TColor32); }
  size_t AllocatedBytes() const { return FBits.capacity() * sizeof(TColor32); }

  void Clear(TColor32 color = 0);
  // Size and pixels, not the drawing settings. A bitmap of its own takes memory the size
  // of src's pixels; a view of src's size keeps showing its pixels and receives src's.
  void Assign(const TBitmap32& src);
  // Exchanges size and pixels, owned or viewed (not the drawing settings), without
  // copying.
  void SwapPixels(TBitmap32& other) noexcept {
    FBits.swap(other.FBits);  // the buffers keep their addresses: FData stays right
    std::swap(FData, other.FData);
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FStride, other.FStride);
    std::swap(FView, other.FView);
  }

  uint8_t MasterAlpha = 255;
  TDrawMode DrawMode = dmOpaque;
  TPixelCombineEvent OnPixelCombine;

private:
  void Own(size_t pixels);

  int FWidth = 0;
  int FHeight = 0;
  int FStride = 0;
  bool FView = false;
  TColor32* FData = nullptr;  // FBits.data(), or the viewed pixels
  std::vector<TColor32, TZeroedAllocator<TColor32>> FBits;
};

// Copies src's pixels into dst row by row; both have the same size (views welcome).
void CopyPixels(const TBitmap32& src, TBitmap32& dst);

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
