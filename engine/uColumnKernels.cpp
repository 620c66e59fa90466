#include "engine/uColumnKernels.h"

// The plain tier of the column kernels, and what the processor offers of the others.
namespace lumi {

int ProcessorKernels() {
  static const int level = [] {
    __builtin_cpu_init();  // static initialisation may run before libgcc's own
    if (!__builtin_cpu_supports("avx2")) return 0;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2"))
      return 2;
    return 1;
  }();
  return level;
}

void ColumnPixel(const TColumnRun& a, int x, bool covered) {
  const int u = a.fromRight ? a.W - 1 - x : x;
  const int64_t pc = Round64Fast(static_cast<double>(u) * a.q / 2 * a.hy / a.hd + a.C);
  const int dy = RoundFast(a.cosT[PhaseIndex(pc, a.rem)] * a.A);
  const int srcY = Clamp(static_cast<int64_t>(a.y) + dy, a.Hm);
  const int srcX = a.horizontal ? Clamp(x - a.dx, a.W - 1) : x;
  const size_t off = RowStart(srcY, a.W) + Ix(srcX);
  if (covered || (a.my[srcX] == a.k && a.mb2[off] == a.k)) a.out[x] = a.img[off];
}

}  // namespace lumi
