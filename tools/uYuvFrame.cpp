#include "tools/uYuvFrame.h"

#include <algorithm>
#include <cmath>

namespace lumi::tool {

namespace {

// BT.709 in limited range, fixed point: luma with 16 fraction bits; chroma with 18, the
// two extra bits dividing the sum of four pixels by four.
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1.0 - kKr - kKb;
constexpr double kYScale = 219.0 / 255.0, kCScale = 224.0 / 255.0;
constexpr int32_t Fix(double v, int bits) { return static_cast<int32_t>(v * (1 << bits) + (v < 0 ? -0.5 : 0.5)); }

constexpr int32_t kYR = Fix(kKr * kYScale, 16), kYB = Fix(kKb * kYScale, 16);
constexpr int32_t kYG = Fix(kYScale, 16) - kYR - kYB;  // white lands on 235 exactly
constexpr int32_t kYOffset = (16 << 16) + (1 << 15);

// Grey has no colour: each chroma row of coefficients sums to zero.
constexpr int32_t kUR = Fix(-kKr / (2 * (1 - kKb)) * kCScale, 16), kUB = Fix(0.5 * kCScale, 16), kUG = -kUR - kUB;
constexpr int32_t kVR = Fix(0.5 * kCScale, 16), kVB = Fix(-kKb / (2 * (1 - kKr)) * kCScale, 16), kVG = -kVR - kVB;
constexpr int32_t kCOffset = (128 << 18) + (1 << 17);

// Plain loops over one row (or row pair), left to the compiler's vectorizer; the AVX2
// clone runs where the processor has it.
__attribute__((target_clones("avx2", "default"))) void LumaRow(const TColor32* __restrict src,
                                                               uint8_t* __restrict dst, int n) {
  for (int x = 0; x < n; ++x) {
    const int32_t c = static_cast<int32_t>(src[x] & 0xFFFFFF);
    const int32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
    dst[x] = static_cast<uint8_t>((kYR * r + kYG * g + kYB * b + kYOffset) >> 16);
  }
}

__attribute__((target_clones("avx2", "default"))) void ChromaRow(const TColor32* __restrict s0,
                                                                 const TColor32* __restrict s1,
                                                                 uint8_t* __restrict u, uint8_t* __restrict v,
                                                                 int pairs) {
  for (int i = 0; i < pairs; ++i) {
    // Red and blue summed side by side in one word (four bytes fit in 16 bits each).
    const uint32_t a = s0[2 * i], b = s0[2 * i + 1], c = s1[2 * i], d = s1[2 * i + 1];
    const uint32_t rb = (a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF);
    const uint32_t gs = (a & 0xFF00) + (b & 0xFF00) + (c & 0xFF00) + (d & 0xFF00);
    const int32_t r = static_cast<int32_t>(rb >> 16), g = static_cast<int32_t>(gs >> 8),
                  bl = static_cast<int32_t>(rb & 0xFFFF);
    u[i] = static_cast<uint8_t>((kUR * r + kUG * g + kUB * bl + kCOffset) >> 18);
    v[i] = static_cast<uint8_t>((kVR * r + kVG * g + kVB * bl + kCOffset) >> 18);
  }
}

}  // namespace

void ConvertToYuv420(const TBitmap32& frame, const TRect& area, const TYuvPlanes& out) {
  const int w = std::min(out.Width, frame.Width()) & ~1, h = std::min(out.Height, frame.Height()) & ~1;
  const int x0 = std::max(area.Left, 0) & ~1, y0 = std::max(area.Top, 0) & ~1;
  const int x1 = std::min((std::min(area.Right, w) + 1) & ~1, w), y1 = std::min((std::min(area.Bottom, h) + 1) & ~1, h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; y += 2) {
    const TColor32* s0 = frame.ScanLine(y) + x0;
    const TColor32* s1 = frame.ScanLine(y + 1) + x0;
    LumaRow(s0, out.Y + static_cast<ptrdiff_t>(y) * out.StrideY + x0, x1 - x0);
    LumaRow(s1, out.Y + static_cast<ptrdiff_t>(y + 1) * out.StrideY + x0, x1 - x0);
    ChromaRow(s0, s1, out.U + static_cast<ptrdiff_t>(y / 2) * out.StrideU + x0 / 2,
              out.V + static_cast<ptrdiff_t>(y / 2) * out.StrideV + x0 / 2, (x1 - x0) / 2);
  }
}

}  // namespace lumi::tool
