#pragma once
// TColumnRenderer: renders the runs of a wave set whose vertical phase follows the column
// (Direction 2..5 with Vertical) through the fastest column kernel the processor has
// (engine/uColumnKernels.h), and keeps the tables those kernels read from one row and one
// frame to the next.
//
// Contract. Owned by the water pass (engine/uWaterPass.h) and called on the engine's
// thread only: Resize whenever the frame width may have changed (RefreshMask), then Render
// for each column run of a row, rows in any order. Render allocates nothing. Every kernel
// writes the same pixels as the exact rule (ColumnPixel); the tiers differ only in speed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/uColumnKernels.h"
#include "engine/uMaskRuns.h"

namespace lumi {

// The column kernels use AVX-512 (with byte permutes) or AVX2 where the processor has
// them. Tests hold them to a lower level to check every kernel against the same
// reference; the frames are the same either way.
enum class TVectorKernels { vkPlain, vkAvx2, vkAvx512 };
void SetVectorKernels(TVectorKernels allowed);
// The highest level the processor has.
TVectorKernels ProcessorVectorKernels();

class TColumnRenderer {
public:
  void Resize(int width);
  // Renders the columns [x0, x1) of run a into its Result row, and answers nothing; or,
  // when every column of the run has the same displacement (a flat wave), writes nothing
  // and answers that displacement, for the caller to copy the run from one source row.
  std::optional<int> Render(TColumnRun& a, int x0, int x1, const TMaskRuns& runs);

private:
  struct TDyRange {
    int minDy = 0, maxDy = 0;
    bool bytes = false;  // the byte kernel's table holds every displacement
  };
  struct TSpan;
  struct TPhase;

  TDyRange PrepareTables(const TColumnRun& a);
  void PrepareWordTables(const TColumnRun& a);
  template <bool kBytes>
  void FollowPhase(const TPhase& ph);
  void RenderBytes(const TColumnRun& a, const TPhase& ph, const TSpan& s, const TDyRange& r);
  void RenderBlocks(const TColumnRun& a, const TPhase& ph, const TSpan& s, const TDyRange& r);

  // The block kernel's tables, per phase index 0..2 rem (the second half repeats the
  // first): displacement, source row offset, and the indexes where the displacement
  // changes, one bit each. FColDy holds the tables of every amplitude between FColA and
  // FColAFar for remainder FColRem (none while FColRem is 0).
  std::array<int32_t, kColDyCount> FColDy{};
  std::array<int32_t, kColOffCount> FColOff{};
  std::array<uint64_t, kColBitWords> FColBits{};
  double FColA = 0, FColAFar = 0, FColPrevA = 0;
  int32_t FColRem = 0, FColMinDy = 0, FColMaxDy = 0, FColProbeRows = 8;
  std::vector<int32_t> FScratch;  // one row of phase indexes
  // The byte kernel: the displacement of every phase index 0..rem as a byte; a row of
  // displacements (from column -kDyBytesBefore, with room to read on); the columns the
  // exact rule decides, with their previous values; and the source row offset of every
  // byte displacement.
  alignas(64) std::array<int8_t, kByteTableSize> FColDyBytes{};
  int32_t FByteRem = 0, FByteMinDy = 0, FByteMaxDy = 0;
  double FByteA = 0;
  std::vector<int8_t> FDyBytes;
  std::vector<int32_t> FTies;
  int FTieCount = 0;
  std::vector<TColor32> FTieOld;
  std::array<ptrdiff_t, kByteDyCount> FRowOff{};
};

}  // namespace lumi
