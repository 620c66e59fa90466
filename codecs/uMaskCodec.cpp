#include "codecs/uMaskCodec.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/uErrors.h"

namespace lumi {

// A run code must fit 32 bits: a run longer than this (one value over more than 214
// million pixels, possible within kMaxBitmapPixels) is written as several codes of the
// same index, which decode to the same pixels.
constexpr int64_t kMaxRunLength = (INT32_MAX - 9) / 10;

void EncodeMask(const TBitmap32& mask, TDynIntArray& data) {
  const size_t n = static_cast<size_t>(mask.Width()) * static_cast<size_t>(mask.Height());
  const TColor32* p = mask.Bits();
  // Two passes so that the array is sized once.
  size_t codes = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && p[j] == p[i]) ++j;
    codes += static_cast<size_t>((static_cast<int64_t>(j - i) + kMaxRunLength - 1) / kMaxRunLength);
    i = j;
  }
  data.assign(2 + codes, 0);
  data[0] = mask.Width();
  data[1] = mask.Height();
  size_t k = 2;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && p[j] == p[i]) ++j;
    const int idx = MaskColorToIndex(p[i]);
    for (int64_t len = static_cast<int64_t>(j - i); len > 0; len -= kMaxRunLength)
      data[k++] = static_cast<int32_t>(idx + 10 * std::min(len, kMaxRunLength));
    i = j;
  }
}

namespace {

// The raster's pixel count after checking the size and every run, before anything is
// allocated: a corrupt array costs no memory.
int64_t CheckedPixels(const TDynIntArray& data) {
  if (data.size() < 2)
    throw ELumiError("mask has " + std::to_string(data.size()) + " words, needs at least 2 (width and height)");
  const int32_t w = data[0], h = data[1];
  if (w < 0 || h < 0)
    throw ELumiError("mask size " + std::to_string(w) + " x " + std::to_string(h) + " is negative");
  const int64_t total = static_cast<int64_t>(w) * h;
  if (total > kMaxBitmapPixels)
    throw ELumiError("mask size " + std::to_string(w) + " x " + std::to_string(h) + " exceeds " +
                     std::to_string(kMaxBitmapPixels) + " pixels");
  int64_t sum = 0;
  for (size_t k = 2; k < data.size(); ++k) {
    const int32_t code = data[k];
    if (code < 0) throw ELumiError("mask run code " + std::to_string(code) + " is negative");
    sum += code / 10;
    if (sum > total)
      throw ELumiError("mask run " + std::to_string(k - 2) + " reaches past the last of the " +
                       std::to_string(total) + " pixels");
  }
  return total;
}

}  // namespace

void DecodeMask(const TDynIntArray& data, TBitmap32& mask) {
  const int64_t total = CheckedPixels(data);
  mask.SetSize(data[0], data[1]);
  TColor32* p = mask.Bits();
  for (size_t k = 2; k < data.size(); ++k) {
    const int32_t code = data[k];
    const size_t len = static_cast<size_t>(code / 10);
    const TColor32 c = MaskIndexToColor(code % 10);
    std::fill_n(p, len, c);
    p += len;
  }
  // Only what no run reached is cleared: one pass over the pixels, not two.
  std::fill(p, mask.Bits() + total, TColor32{0});
}

}  // namespace lumi

namespace lumi {

std::array<int64_t, 7> MaskAreas(const TDynIntArray& data) {
  const int64_t total = CheckedPixels(data);
  std::array<int64_t, 7> areas{};
  int64_t painted = 0;
  for (size_t k = 2; k < data.size(); ++k) {
    const int64_t len = data[k] / 10;
    const int idx = data[k] % 10;
    areas[static_cast<size_t>(idx >= 1 && idx <= 6 ? idx : 0)] += len;
    painted += len;
  }
  areas[0] += total - painted;
  return areas;
}

}  // namespace lumi
