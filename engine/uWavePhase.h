#pragma once
// Wave phase arithmetic shared by the engine's row passes and its column kernels: the
// rounding of a phase, its index into the cosine table, clamping to the frame, and the
// sizes of the tables built from them. Plain functions, any thread.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/uMath.h"
#include "project/uWaveParams.h"

namespace lumi {

// Degrees of one turn: phase indexes run 0..kTurn, the cosine table has kTurn + 1 entries,
// and a remainder above kTurn leaves the column kernels to the exact rule.
constexpr int kTurn = 360;
// Mask indexes: 0 dry, 1..kAreaCount the painted areas (wave set index + 1).
constexpr int kAreaCount = 6;
constexpr int kMaskIndexCount = kAreaCount + 1;
// The per wave set tables keep one slot more than there are sets (the file's layout).
constexpr int kWaveSetSlots = kWaveSetCount + 1;

// An int index or count as a size_t, for containers indexed by the ints the loops keep.
constexpr size_t Ix(int i) { return static_cast<size_t>(i); }
// Offset of row y's first element in rows of w elements.
constexpr size_t RowStart(int y, int w) { return Ix(y) * Ix(w); }

inline int64_t Round64(double v) {
  double r = std::nearbyint(v);
  if (!(r > -9.2e18 && r < 9.2e18)) return r > 0 ? INT64_C(9200000000000000000) : (r < 0 ? -INT64_C(9200000000000000000) : 0);
  return static_cast<int64_t>(r);
}

// |p rem m| rem 360 for a 64-bit phase: the absolute value of a remainder with the
// dividend's sign is the remainder of the absolute value.
inline int PhaseIndex(int64_t p, int32_t rem) {
  uint64_t a = p < 0 ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
  if (a <= UINT32_MAX) {  // 32-bit division is several times faster
    const uint32_t r = static_cast<uint32_t>(a) % static_cast<uint32_t>(rem);
    return static_cast<int>(r < unsigned{kTurn} ? r : r % unsigned{kTurn});
  }
  return static_cast<int>((a % static_cast<uint64_t>(rem)) % unsigned{kTurn});
}

inline int Clamp(int64_t v, int hi) { return static_cast<int>(v < 0 ? 0 : (v > hi ? hi : v)); }

// Adding this to a double below 2^51 in magnitude and taking it away again rounds it to
// the nearest integer, halves to even, in the default rounding mode; far cheaper than
// nearbyint in a pixel loop.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 * 2^52

// Round64 and Round without the library call where the value is small enough for the
// rounding-constant trick (the same result, halves to even).
inline int64_t Round64Fast(double v) {
  return std::fabs(v) < 2e15 ? static_cast<int64_t>((v + kRoundMagic) - kRoundMagic) : Round64(v);
}
inline int RoundFast(double v) {
  return std::fabs(v) < 2e9 ? static_cast<int>((v + kRoundMagic) - kRoundMagic) : Round(v);
}

}  // namespace lumi
