#include "engine/uWaveModel.h"

#include <cmath>

namespace lumi {

TWaveModel::TWaveModel() {
  for (int i = 0; i <= kTurn; ++i) FArrCos[Ix(i)] = std::cos(i * M_PI / 180.0);
}

// The frame's values of every wave set, and how far amplitude and frequency move per row
// down a perspective area.
void TWaveModel::BeginFrame(const TArrWaveParam& params, const TIntParam& firstY, const TIntParam& lastY) {
  FFirstY = firstY;
  FLastY = lastY;
  FStepA.fill(0);
  FStepQ.fill(0);
  for (int i = 0; i < kWaveSetCount; ++i) {
    const TWaveParam& P = *params[Ix(i)];
    TSetFrame& s = FSet[Ix(i)];
    // A remainder of 0 or less would divide by zero; it plays as the plain cosine.
    s.Rem = P.Remainder() > 0 ? P.Remainder() : kTurn;
    s.Dir = P.Direction();
    s.Horizontal = P.Horizontal();
    s.Vertical = P.Vertical();
    s.Perspective = P.Perspective();
    s.ColumnPhase = s.Vertical && s.Dir >= 2 && s.Dir <= 5;
    s.FromRight = s.Dir == 2 || s.Dir == 5;
    s.DistDest = s.Dir < 2;
    double& A = FA[Ix(i)];
    double& Q = FQ[Ix(i)];
    A = P.Amp();
    Q = P.Freq() / (360.0 / s.Rem);
    if (!s.Perspective) continue;
    A = 0;
    const int S = FFirstY[Ix(i)], E = FLastY[Ix(i)];
    FStepA[Ix(i)] = S != E ? static_cast<double>(P.Amp()) / (E - S) : P.Amp();
    FStepQ[Ix(i)] = S != E ? Q / (E - S) : Q;
  }
}

int32_t TWaveModel::CounterStep(const TWaveParam& P, bool useTimer, uint32_t elapsed, int32_t masterSpeed) {
  if (!useTimer) return Round(P.Speed() * (masterSpeed / 100.0));
  const int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(P.Speed()) * elapsed);
  return Round(prod / 50.0 * (masterSpeed / 100.0));
}

void TWaveModel::Advance(const TArrWaveParam& params, bool useTimer, uint32_t elapsed, int32_t masterSpeed) {
  for (size_t i = 0; i < Ix(kWaveSetCount); ++i) {
    const TWaveParam& P = *params[i];
    const int32_t delta = CounterStep(P, useTimer, elapsed, masterSpeed);
    const int dir = P.Direction();
    // The counter wraps like the 32-bit integer it is.
    const uint32_t c = static_cast<uint32_t>(FCounter[i]);
    FCounter[i] = static_cast<int32_t>(dir == 0 || dir == 4 || dir == 5 ? c - static_cast<uint32_t>(delta)
                                                                        : c + static_cast<uint32_t>(delta));
  }
}

}  // namespace lumi
