#pragma once
// Number helpers shared by every unit. C++ integer / and % already truncate toward zero and
// keep the dividend's sign, so they serve for "div" and "rem" as they are.
#include <cmath>
#include <cstdint>

namespace lumi {

// Nearest integer, halves to the even neighbour (banker's rounding), as every
// float-to-integer conversion of the file formats and the engine expects.
// Values beyond 32 bits saturate, and NaN gives 0: converting either is undefined.
inline int Round(double v) {
  double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  if (r < 2147483647.0 && r > -2147483648.0) return static_cast<int>(r);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return static_cast<int>(-2147483647 - 1);
  return 0;
}

// A 64-bit result brought into 32 bits by saturating, for sums and products of stored
// values that a hostile file may push to the ends of their range.
inline int32_t SaturateInt32(int64_t v) {
  return v > 2147483647 ? 2147483647 : v < -2147483647 - 1 ? static_cast<int32_t>(-2147483647 - 1) : static_cast<int32_t>(v);
}

inline int Trunc(double v) { return static_cast<int>(v); }

// Cosine and sine of an angle in degrees, exact where the true value is 0, 1/2 or 1 (the
// whole multiples of 60 and 90): a drop falling at 90 degrees must not drift sideways,
// and a clock hand at 30 degrees must round its half pixel as the true value does.
inline double CosDeg(double deg) {
  double a = std::fmod(deg, 360.0);
  if (a < 0) a += 360.0;
  if (a == 0.0) return 1.0;
  if (a == 60.0 || a == 300.0) return 0.5;
  if (a == 90.0 || a == 270.0) return 0.0;
  if (a == 120.0 || a == 240.0) return -0.5;
  if (a == 180.0) return -1.0;
  return std::cos(a * (M_PI / 180.0));
}
inline double SinDeg(double deg) { return CosDeg(90.0 - deg); }

}  // namespace lumi
