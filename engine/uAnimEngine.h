#pragma once
// TAnimEngine: turns a project's picture, water mask and eight wave sets into frames in
// which the painted water areas ripple, sway and reflect the scene above them, then
// composes the overlays (objects, weather, clock) onto the frame.
//
// Contract. Everything runs on one thread (the window's idle loop, the settings preview's
// timer, or the offline renderer):
//   Create -> SetProject -> [ShowClock, Clock().SetPosition] -> InitRender ->
//   SetWeatherActive -> RenderNext ... (InitRender may be repeated at any time).
// The engine borrows the project's picture, mask, wave sets and objects (the project
// outlives the engine) and owns its frame bitmaps and its overlays (engine/uOverlay.h):
// objects, weather, clock, drawn in that order over a copy of the water frame whenever
// one of them is active. Callers present GetRenderResult(). Time comes from GetTickCount, randomness from the
// process-wide generator, so a fake tick and a fixed seed render a project exactly.
//
// Values the rules leave unusable play safely and stay in the project as loaded: a
// Remainder of 0 or less plays as 360, a negative Distortion as 0, and a mask of another
// size than the picture is stretched to it (nearest pixel) at InitRender.
//
// Frames: every water pixel samples the picture (or the mirror picture) displaced by its
// wave set's wave, only from its own area; pixels nothing writes keep the previous
// frame's value. RenderNext allocates nothing: the mask tables, the runs of each row and
// the scratch rows are built in InitRender / RefreshMask.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/uBitmap32.h"
#include "engine/uClock.h"
#include "engine/uRain.h"
#include "engine/uSnow.h"
#include "project/uWaveParams.h"

namespace lumi {

class TProject;
class TAnimObjects;
class TOverlay;
class TObjectOverlay;
class TWeatherOverlay;
class TClockOverlay;

using TIntParam = std::array<int32_t, 9>;

// The column-phase kernel uses AVX-512 (with byte permutes) or AVX2 where the processor
// has them. Tests hold it to a lower level to check every kernel against the same
// reference; the frames are the same either way.
enum class TVectorKernels { vkPlain, vkAvx2, vkAvx512 };
void SetVectorKernels(TVectorKernels allowed);

class TAnimEngine {
public:
  TAnimEngine();   // Create
  ~TAnimEngine();  // Destroy
  TAnimEngine(const TAnimEngine&) = delete;
  TAnimEngine& operator=(const TAnimEngine&) = delete;

  // Takes the picture, mask, wave sets and objects by reference and MasterSpeed by value.
  void SetProject(TProject* project);
  // (Re)starts rendering from the current project.
  void InitRender();
  void RefreshMask();
  void RefreshDistortion();
  void BuildMirror();
  // One frame: water, counters, then the composed frame.
  void RenderNext();
  // Waves row y into Result with the row's wave values computed by RenderNext.
  void RenderRow(int y);
  // Copies the picture into Result and rebuilds the mirror picture.
  void RefreshImage();
  void RefreshWeather();
  // Stops every object's motion.
  void RenderStop();
  // Renders one frame over an all-water mask with fixed wave sets (which stay set) and
  // answers its milliseconds; InitRender must run again before the next real frame.
  uint32_t TestSpeed();

  // AdvResult when an overlay is active (weather on, the project has objects or the clock
  // is shown), else Result.
  TBitmap32& GetRenderResult();
  TBitmap32& Result() { return FResult; }
  TBitmap32& AdvResult() { return FAdvResult; }
  const TBitmap32* Image() const { return FImage; }
  const TArrWaveParam& WaveParams() const { return FWaveParams; }
  TClock& Clock();
  TProject* Project() const { return FProject; }
  TAnimObjects* Objects() const { return FObjects; }

  bool WeatherActive() const { return FWeatherEnable; }
  void SetWeatherActive(bool value);
  int32_t MasterSpeed() const { return FMasterSpeed; }
  void SetMasterSpeed(int32_t value);

  // Phase counter of wave set i, in degrees.
  int32_t Counter(int i) const { return FCounter[static_cast<size_t>(i)]; }
  TSnow* Snow() const;
  TRain* Rain() const;

  bool UseTimer = true;
  bool SeamlessMode = false;
  bool ObjectEnabled = true;
  bool ShowClock = false;

  // One run of equal wave set along a mask row, [X0, X1).
  struct TMaskRun {
    int32_t X0, X1, K;
  };

private:
  // Per wave set values fixed for one frame.
  struct TSetFrame {
    int32_t Rem;        // Remainder in use (1.. ; 0 or less plays as 360)
    int32_t Dir;
    bool Horizontal, Vertical, Perspective;
    bool ColumnPhase;   // vertical phase follows the column (Direction 2..5 with Vertical)
    bool FromRight;     // column counted from the right edge (2, 5)
    bool DistDest;      // distortion also moves the destination row (Direction < 2)
  };

  bool HasOverlays() const;
  void ComposeFrame(uint32_t elapsed);
  void RenderRunGeneric(int y, const TMaskRun& run);
  void RenderRunColumn(int y, const TMaskRun& run);
  void RenderRunRow(int y, const TMaskRun& run);
  bool Covered(int y, int k, int a, int b) const;

  int32_t FHeight = 0, FWidth = 0;
  TIntParam FCounter{};
  TBitmap32* FImage = nullptr;
  TBitmap32 FImgMirror;
  TBitmap32* FMask = nullptr;
  TBitmap32 FMaskFit;  // the mask stretched to the picture's size when they differ
  TBitmap32 FResult;
  TBitmap32 FAdvResult;
  int32_t FMasterSpeed = 100;
  std::vector<const TColor32*> FMaskBuff;
  std::vector<int16_t> FMaskBuff2Data;
  std::vector<int16_t*> FMaskBuff2;
  std::vector<const TColor32*> FImgBuff;
  std::vector<TColor32*> FMirrorBuff;
  std::array<std::vector<int32_t>, 9> FRandBuff;
  std::array<bool, 9> FHasDistortion{};  // some offset of the set is not 0
  TArrWaveParam FWaveParams{};
  TIntParam FSMaskY{}, FEMaskY{};
  TProject* FProject = nullptr;
  bool FWeatherEnable = false;
  bool FMirror = false;
  TAnimObjects* FObjects = nullptr;
  uint32_t FTick = 0;
  std::array<double, 361> FArrCos{};
  std::unique_ptr<TObjectOverlay> FObjectOverlay;
  std::unique_ptr<TWeatherOverlay> FWeatherOverlay;
  std::unique_ptr<TClockOverlay> FClockOverlay;
  std::array<TOverlay*, 3> FOverlays{};  // in drawing order

  // Mask runs of every row: FRuns[FRowRuns[y] .. FRowRuns[y+1]).
  std::vector<TMaskRun> FRuns;
  std::vector<int32_t> FRowRuns;
  // Per frame and per row wave values.
  std::array<TSetFrame, 8> FSet{};
  std::array<double, 8> FA{}, FQ{};
  std::array<int32_t, 8> FDy{}, FDx{};
  // Column kernel, per phase index 0..2 x 360 (the second half repeats the first):
  // displacement (and eight spare entries), source row offset, and the indexes where the
  // displacement changes, one bit each.
  std::array<int32_t, 729> FColDy{};
  std::array<int32_t, 721> FColOff{};
  std::array<uint64_t, 13> FColBits{};
  // FColDy holds the tables of every amplitude between FColA and FColAFar for remainder
  // FColRem (none while FColRem is 0).
  double FColA = 0, FColAFar = 0, FColPrevA = 0;
  int32_t FColRem = 0, FColMinDy = 0, FColMaxDy = 0, FColProbeRows = 8;
  std::vector<int32_t> FScratch;      // one row of phase indexes, column kernel
  // The byte kernel: the displacement of every phase index 0..rem as a byte; a row of
  // displacements (from column -64, with room to read 64 on); the columns the exact rule
  // decides, with their previous values; and the source row offset of every
  // displacement -128..127.
  alignas(64) std::array<int8_t, 384> FColDyBytes{};
  int32_t FByteRem = 0, FByteMinDy = 0, FByteMaxDy = 0;
  double FByteA = 0;
  std::vector<int8_t> FDyBytes;
  std::vector<int32_t> FTies;
  std::vector<TColor32> FTieOld;
  std::array<ptrdiff_t, 256> FRowOff{};
};

}  // namespace lumi
