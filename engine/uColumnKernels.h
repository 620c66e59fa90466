#pragma once
// The column kernels: the hot loops of a wave set whose vertical phase follows the column
// (Direction 2..5 with Vertical). Every pixel of such a run samples the picture row
// displaced by Round(cos(phase(x)) A), phase(x) = C + u(x) q/2 hy/hd, rounded and reduced
// modulo the remainder; ColumnPixel is that rule, and every faster kernel gives the same
// pixels.
//
// Contract. Called by TColumnRenderer on the engine's thread, one run at a time; they
// allocate nothing and write only the columns they are given of the run's Result row.
// Three tiers, each in a source file of its own and built with its own target attribute
// (the build has no -march, so the binaries run on any x86-64): the plain one
// (uColumnKernels.cpp), AVX2 (uColumnKernelsAvx2.cpp) and AVX-512 with byte permutes
// (uColumnKernelsAvx512.cpp). The caller calls a tier only when the processor has it
// (ProcessorKernels).
#include <cstddef>
#include <cstdint>

#include "core/uBitmap32.h"
#include "engine/uWavePhase.h"

#define LUMI_AVX2 "avx2"
#define LUMI_AVX512 "avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2,prfchw"

namespace lumi {

// Tiers, in the order of TVectorKernels: 0 plain, 1 AVX2, 2 AVX-512.
int ProcessorKernels();

// The fixed point of the followed phase: 21 fraction bits below the index.
constexpr int kPhaseBits = 21;
constexpr int32_t kPhaseHalf = 1 << (kPhaseBits - 1);
// The per row tables cover phase indexes 0..2 rem (index i + rem repeats i, so that a
// stretch of columns whose index wraps past rem reads on without a jump), and the
// displacements eight entries more.
constexpr int kColOffCount = 2 * kTurn + 1;
constexpr int kColDyCount = kColOffCount + 8;
constexpr int kColBitWords = (kColOffCount + 63) / 64 + 1;  // a bit per index, and a spare word
// The byte kernel reads its displacements 0..kTurn as three tables of 128 bytes, and keeps
// a source row offset per byte displacement -128..127.
constexpr int kByteTableSize = 3 * 128;
constexpr int kByteDyBias = 128;
constexpr int kByteDyCount = 2 * kByteDyBias;
// A row of byte displacements is read from 64 columns before its first to 128 after.
constexpr int kDyBytesBefore = 64, kDyBytesAfter = 128;

// One run of a wave set whose vertical phase follows the column.
struct TColumnRun {
  double q, hy, hd, C, A;
  double sg;  // phase change per column, left to right
  int32_t rem;
  const double* cosT;
  int W, Hm, y;
  int16_t k;
  int64_t dx;
  bool horizontal, fromRight;
  const int16_t* mb2;  // the whole area table, rows of W
  const int16_t* my;   // its row y
  const TColor32* img; // the sampled picture, rows of W
  TColor32* out;       // Result row y
  const TColor32* outNext = nullptr;  // Result row y + 1, to fetch ahead (null: none)
};

// The exact rule for one pixel. covered: row y and every source row the rule can reach
// hold the set over the sampled columns, so the mask needs no look (nor a cache miss).
void ColumnPixel(const TColumnRun& a, int x, bool covered = false);

// Samples columns [lo, hi) of a column run from the phase indexes (idx[0] is column x0; -1
// leaves the column to the exact rule): off[i] is the offset of the source row for phase
// index i, less the sideways shift. Without kCheck every source row and row y belong to
// the area over these columns.
template <bool kCheck>
inline void ColumnSample(const TColumnRun& a, const int32_t* __restrict idx, int x0, int lo, int hi,
                         const int32_t* __restrict off) {
  const int16_t k = a.k;
  const int64_t dx = a.horizontal ? a.dx : 0;
  for (int x = lo; x < hi; ++x) {
    const int32_t i = idx[x - x0];
    if (i < 0) {
      ColumnPixel(a, x);
      continue;
    }
    const ptrdiff_t o = static_cast<ptrdiff_t>(off[i]) + x;
    if constexpr (kCheck) {
      const bool take = (a.my[x - dx] == k) & (a.mb2[o] == k);
      a.out[x] = take ? a.img[o] : a.out[x];
    } else {
      a.out[x] = a.img[o];
    }
  }
}

// ---- AVX2 ----

// Phase indexes of a stretch of columns. The phase reduced modulo the remainder is
// carried in fixed point, eight columns at a time; out[i] = its rounded value r (or
// rem - r where the phase is negative), or -1 where the fraction lies so near one half
// that only the exact rule can tell the rounding.
struct TPhaseStretch {
  int32_t lanes[8];  // fixed-point phase of the first eight columns, each in [0, rem << 21)
  int32_t step8;     // phase advance over eight columns, in [0, rem << 21)
  int32_t step16;    // and over sixteen
  int32_t remFp;     // rem << 21
  int32_t tol;       // fixed-point distance from one half that counts as a tie
  int32_t rem;
  bool negate;
};
__attribute__((target(LUMI_AVX2))) void PhaseIndexesAvx2(const TPhaseStretch& p, int32_t* out, int n);

// Per row tables for every phase index 0..2 rem: the displacement (dyT, kColDyCount
// entries), its least and greatest value, and the set of indexes i whose displacement
// differs from that of i - 1 (bit i of bits, kColBitWords words).
__attribute__((target(LUMI_AVX2))) void ColumnTablesAvx2(const double* cosT, double A, int rem, int32_t* dyT,
                                                         int& minDy, int& maxDy, uint64_t* bits);
// True when amplitude A gives the displacements dyT[0..rem) (rounded as the tables are).
__attribute__((target(LUMI_AVX2))) bool ColumnTableSame(const double* cosT, double A, int rem, const int32_t* dyT);
// Offset of the source pixel of every phase index 0..2 rem from its column: the displaced
// row, clamped, less the sideways shift.
__attribute__((target(LUMI_AVX2))) void ColumnOffsetsAvx2(const int32_t* dyT, int rem, int y, int Hm, int W, int dx,
                                                          int32_t* offT);

// Samples columns [lo, hi) of a column run, sixteen or eight at a time, from the phase
// indexes idx (idx[0] is column x0), the breakpoints bits and the offsets offT of the
// tables above. Columns before split rise in index with incA, the others with incB (the
// two signs of the phase). hi - lo is 8 or more; pfRow is the row to fetch ahead.
template <bool kCheck>
__attribute__((target(LUMI_AVX2))) void ColumnBlocksAvx2(const TColumnRun& a, const int32_t* __restrict idx, int x0,
                                                         int lo, int hi, const uint64_t* __restrict bits,
                                                         const int32_t* __restrict offT, int split, bool incA,
                                                         bool incB, int pfRow);

// ---- AVX-512 ----

// The phase of 64 columns in the same fixed point, for the byte kernel.
struct TPhase64 {
  int32_t lanes[64];  // fixed-point phase plus one half of the first 64 columns, in [half, remFp + half)
  int32_t step64;     // phase advance over 64 columns, in [0, remFp)
  int32_t remFp;      // rem << 21
  int32_t tol;        // fixed-point distance from one half that counts as a tie
  int32_t rem;
  bool negate;        // the phase is negative: index rem - r
};

// dy[i] = table[rounded phase index] for n columns, 64 at a time (table: kByteTableSize
// bytes); answers how many columns lie so near a half that only the exact rule can tell
// their index, and lists them in ties.
__attribute__((target(LUMI_AVX512))) int PhaseDyAvx512(const TPhase64& p, const int8_t* table, int8_t* dy, int n,
                                                       int32_t* ties);
// The byte table of amplitude A: bytes[i] = Round(cos(i) A) for i in [0, rem), bytes[rem]
// = bytes[0], with the least and greatest value (bytes are meant only when both lie
// within -127..127).
__attribute__((target(LUMI_AVX512))) void ColumnBytesAvx512(const double* cosT, double A, int rem, int8_t* bytes,
                                                           int& minDy, int& maxDy);
// Copies columns [lo, hi) of a column run in segments of equal displacement, or, where it
// changes every few columns, by gathers: rowOff[d] is the offset of the source row for
// displacement d (minDy <= d <= maxDy), less the sideways shift. Without kCheck every
// source row and row y belong to the area over these columns. dy must be readable from
// lo - 1 to hi + 63, and a.mb2 one entry past its end.
template <bool kCheck>
__attribute__((target(LUMI_AVX512))) void ColumnSegmentsAvx512(const TColumnRun& a, const int8_t* __restrict dy,
                                                               int lo, int hi, const ptrdiff_t* __restrict rowOff,
                                                               int minDy, int maxDy, int pfRow);

// The exact rule (ColumnPixel) for the n columns ties of a column run, the same pixels;
// columns in [inLo, inHi) are covered as well (row y and every source row the rule can
// reach hold the set there).
__attribute__((target(LUMI_AVX512))) void ColumnTiesAvx512(const TColumnRun& a, const int32_t* ties, int n,
                                                          bool covered, int inLo = 0, int inHi = 0);

}  // namespace lumi
