#pragma once
// Number helpers shared by every unit. C++ integer / and % already truncate toward zero and
// keep the dividend's sign, so they serve for "div" and "rem" as they are.
#include <cmath>
#include <cstdint>

namespace lumi {

// Nearest integer, halves to the even neighbour (banker's rounding), as every
// float-to-integer conversion of the file formats and the engine expects.
inline int Round(double v) {
  double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return static_cast<int>(-2147483647 - 1);
  return static_cast<int>(r);
}

inline int Trunc(double v) { return static_cast<int>(v); }

}  // namespace lumi
