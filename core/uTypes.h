#pragma once
#include <cstdint>

namespace lumi {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// Rows [Y0, Y1) of a frame.
struct TRowSpan {
  int Y0, Y1;
};

// Columns [X0, X1) of a row; X0 >= X1: none.
struct TColumnSpan {
  int32_t X0 = 0, X1 = 0;
};

}  // namespace lumi
