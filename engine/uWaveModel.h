#pragma once
// TWaveModel: the values of the waves, and nothing that touches a pixel: each wave set's
// phase counter, the cosine table, and for the frame being rendered the values of every
// set (TSetFrame) and, row by row, its amplitude, frequency and the displacements the row
// renderers read (engine/uWaterPass.h).
//
// Contract. Owned by TAnimEngine, engine thread only. Per frame: BeginFrame with the wave
// sets and the rows each set's area spans (engine/uWaterTables.h), then Row(y) for every
// row from the top, each before that row is rendered, then Advance once the frame's rows
// are done. Reset puts the counters back to 0 (InitRender). A row renderer that finds a
// column run flat sets the row's vertical displacement of its set (FlattenDy); it holds
// for the rest of that row.
#include <array>
#include <cstdint>

#include "engine/uWavePhase.h"
#include "project/uWaveParams.h"

namespace lumi {

using TIntParam = std::array<int32_t, kWaveSetSlots>;

// Per wave set values fixed for one frame.
struct TSetFrame {
  int32_t Rem;        // Remainder in use (1.. ; 0 or less plays as 360)
  int32_t Dir;
  bool Horizontal, Vertical, Perspective;
  bool ColumnPhase;   // vertical phase follows the column (Direction 2..5 with Vertical)
  bool FromRight;     // column counted from the right edge (2, 5)
  bool DistDest;      // distortion also moves the destination row (Direction < 2)
};

class TWaveModel {
public:
  TWaveModel();

  void Reset() { FCounter.fill(0); }
  // The frame's values of every set; firstY and lastY are the first and last rows of each
  // set's area (first > last: the set has none).
  void BeginFrame(const TArrWaveParam& params, const TIntParam& firstY, const TIntParam& lastY);
  // The wave of row y (of a frame height rows high) for every set whose area reaches it.
  void Row(int y, int height);
  // Moves every counter on by one frame that took elapsed ms.
  void Advance(const TArrWaveParam& params, bool useTimer, uint32_t elapsed, int32_t masterSpeed);

  // How far a wave set's phase counter moves in one frame that took `elapsed` ms (its
  // direction decides the sign).
  static int32_t CounterStep(const TWaveParam& P, bool useTimer, uint32_t elapsed, int32_t masterSpeed);

  // Phase counter of wave set i, in degrees.
  int32_t Counter(size_t i) const { return FCounter[i]; }
  const TSetFrame& Set(size_t k) const { return FSet[k]; }
  bool Reaches(size_t k, int y) const { return FFirstY[k] <= y && FLastY[k] >= y; }
  bool HasArea(size_t k) const { return FFirstY[k] <= FLastY[k]; }
  // The current row's values of set k.
  double A(size_t k) const { return FA[k]; }
  double Q(size_t k) const { return FQ[k]; }
  int32_t Dy(size_t k) const { return FDy[k]; }
  int32_t Dx(size_t k) const { return FDx[k]; }
  void FlattenDy(size_t k, int32_t dy) { FDy[k] = dy; }
  // cos of every whole degree 0..kTurn.
  const double* Cos() const { return FArrCos.data(); }

private:
  TIntParam FCounter{};
  std::array<double, kTurn + 1> FArrCos{};
  std::array<TSetFrame, kWaveSetCount> FSet{};
  TIntParam FFirstY{}, FLastY{};
  // How far amplitude and frequency move per row down a perspective area.
  std::array<double, kWaveSetCount> FStepA{}, FStepQ{};
  std::array<double, kWaveSetCount> FA{}, FQ{};
  std::array<int32_t, kWaveSetCount> FDy{}, FDx{};
};

// Once per row of every frame: kept where the row loop can inline it.
inline void TWaveModel::Row(int y, int height) {
  const int H = height;
  for (size_t i = 0; i < Ix(kWaveSetCount); ++i) {
    if (FFirstY[i] > y || FLastY[i] < y) continue;
    if (FSet[i].Perspective) {
      FA[i] = FA[i] + FStepA[i];
      FQ[i] = FQ[i] - 0.8 * FStepQ[i];
    }
    const int64_t p = Round64(static_cast<double>(H - y) * FQ[i] * 360 / H + FCounter[i]);
    FDy[i] = Round(FArrCos[Ix(PhaseIndex(p, FSet[i].Rem))] * FA[i]);
    FDx[i] = Round(FArrCos[Ix(PhaseIndex(p, kTurn))] * FA[i]);
  }
}

}  // namespace lumi
