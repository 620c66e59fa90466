#pragma once
// The six mask colours and the run-length codec that stores a water mask in a project
// file. A mask pixel with colour k (1..6) belongs to wave set k - 1; every other value,
// including any pixel whose top byte is not 0, is dry land (index 0).
#include <array>
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"

namespace lumi {

using TDynIntArray = std::vector<int32_t>;

constexpr std::array<TColor32, 7> MaskPalette = {
    0x00000000u,  // no water
    0x000000FFu,  // blue: wave set 0
    0x00FF00FFu,  // magenta: wave set 1
    0x00FF0000u,  // red: wave set 2
    0x00FFFF00u,  // yellow: wave set 3
    0x0000FF00u,  // green: wave set 4
    0x0000FFFFu,  // cyan: wave set 5
};

// 0..6; 0 for any value not in the palette (compared on all 32 bits).
inline int MaskColorToIndex(TColor32 c) {
  for (int i = 1; i < 7; ++i)
    if (MaskPalette[static_cast<size_t>(i)] == c) return i;
  return 0;
}

// The palette value of index 1..6; 0 (black) for any other index.
inline TColor32 MaskIndexToColor(int index) {
  return (index >= 1 && index <= 6) ? MaskPalette[static_cast<size_t>(index)] : 0u;
}

// Words: width, height, then one code per run of equal raw pixel values in row-major
// order (a row's end does not end a run): MaskColorToIndex(value) + 10 * length.
void EncodeMask(const TBitmap32& mask, TDynIntArray& data);

// The reverse. Throws ELumiError on a corrupt array: fewer than two words, a negative or
// oversized raster, a negative run code, or runs reaching past the last pixel. A code
// whose index digit is 7..9 marks no water, like any colour outside the palette. Pixels
// that no run reaches stay black.
void DecodeMask(const TDynIntArray& data, TBitmap32& mask);

// The pixels of each index 0..6 that DecodeMask would paint, counted from the runs
// without painting them (a command that only reports the areas allocates nothing). Throws
// like DecodeMask.
std::array<int64_t, 7> MaskAreas(const TDynIntArray& data);

}  // namespace lumi
