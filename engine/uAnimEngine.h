#pragma once
// TAnimEngine: turns a project's picture, water mask and eight wave sets into frames in
// which the painted water areas ripple, sway and reflect the scene above them, then
// composes the overlays (objects, weather, clock) onto the frame.
//
// Contract. Everything runs on one thread (the window's idle loop, the settings preview's
// timer, or the offline renderer). Every player of frames starts the engine the one way,
//   Create -> Start(project, options) -> RenderNext ... -> RenderStop
// (the player's show, the settings dialog's preview, `render`, `preview`); Start may be
// called again at any time (a new project, a new clock setting). Start is SetProject,
// ShowClock, Clock().SetPosition, InitRender and SetWeatherActive in that order; those
// steps stay public for tests that poke at one of them.
// The engine borrows the project's picture, mask, wave sets and objects (the project
// outlives the engine) and owns its frame bitmaps and its overlays (engine/uOverlay.h):
// objects, weather, clock, drawn in that order over the water frame whenever one of them
// is active. Callers present GetRenderResult(), which SetOutput can place in pixels the
// caller shows (a window's image), so that a frame is written once, where it is shown.
//
// A frame with overlays is made in the composed frame itself, which holds the water frame
// everywhere the last overlays did not draw; the engine keeps what lay under them (the
// save-under) where nothing else holds it: without water that is the picture, and a run
// of water copied whole from one source row is that row.
// RenderNext: those rectangles put back in the rows with water (the water pass keeps some
// of their pixels from frame to frame; a whole row copy is put back only when the pass
// leaves it as it is), the water pass, every active
// overlay's Prepare and Damage, the rest put back from the picture in the rows without
// water (except under the first object drawn on such a row, which copies the picture
// under itself as it is blended), the composed frame's pixels under this frame's damage
// saved in the rows with water, every Draw. No
// frame is copied whole, except where the water frame starts again from the picture (a
// new start, RefreshImage, pixels of a new output) or overlays come or go.
//
// Time comes from GetTickCount,
// randomness from the process-wide generator, so a fake tick and a fixed seed render a
// project exactly.
//
// The rows are rendered run by run (engine/uMaskRuns.h): a run whose vertical phase
// follows the column goes to the column renderer and its kernels
// (engine/uColumnRenderer.h, engine/uColumnKernels.h), the others are row copies or the
// pixel-by-pixel rule here.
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
#include "core/uTypes.h"
#include "engine/uClock.h"
#include "engine/uColumnRenderer.h"
#include "engine/uMaskRuns.h"
#include "engine/uOverlay.h"
#include "engine/uRain.h"
#include "engine/uSnow.h"
#include "engine/uWavePhase.h"
#include "project/uWaveParams.h"

namespace lumi {

class TProject;
class TAnimObjects;
class TObjectOverlay;
class TWeatherOverlay;
class TClockOverlay;

using TIntParam = std::array<int32_t, kWaveSetSlots>;

// What the caller decides about a run; the rest comes from the project.
struct TEngineOptions {
  bool ShowClock = false;
  int32_t ClockPosition = cpTopRight;  // a TClockPosition
  bool Weather = true;                 // play the project's rain or snow, if it has one
};

class TAnimEngine {
public:
  TAnimEngine();   // Create
  ~TAnimEngine();  // Destroy
  TAnimEngine(const TAnimEngine&) = delete;
  TAnimEngine& operator=(const TAnimEngine&) = delete;

  // The one start path: SetProject, the clock, InitRender, the weather. The project
  // (fitted to the size it is shown at, MasterSpeed set) outlives the engine.
  void Start(TProject& project, const TEngineOptions& options = {});

  // Takes the picture, mask, wave sets and objects by reference and MasterSpeed by value.
  void SetProject(TProject* project);
  // (Re)starts rendering from the current project.
  void InitRender();
  void RefreshMask();
  void RefreshDistortion();
  void BuildMirror();
  // One frame: water, counters, then the composed frame.
  void RenderNext();
  // After the process was stopped and continued (SIGSTOP, SIGCONT): a pause of more than a
  // second then counts as the weather's long stall, one step of 10 ms, so that the next
  // frame goes on from where the picture stood instead of leaping ahead.
  void ResumeAfterPause();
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

  // Where frames are written from the next RenderNext on: out's pixels (a view of what
  // the caller shows, the frame's size), or the engine's own memory when out is null or
  // of another size. kept: out's pixels are the ones given last time and hold what the
  // engine wrote there; otherwise the frame is written whole (pixels of an earlier output
  // are never read again, so they may be gone). Only the frame GetRenderResult answers
  // goes there: the composed frame when overlays may play, else the water frame. The
  // water frame lives in that frame (under the overlays, in the save-under): going from
  // the engine's memory to an output it goes along, but when the pixels it lived in are
  // left (another output, or none) it starts again from the picture, as after
  // RefreshImage.
  // The pixels must stay alive and be written by nobody else until the next SetOutput or
  // InitRender.
  void SetOutput(TBitmap32* out, bool kept);
  int FrameWidth() const { return FWidth; }
  int FrameHeight() const { return FHeight; }

  // What changed in GetRenderResult() since the previous frame, as rectangles clipped to
  // the frame (the water's rows, and where overlays drew in this frame or the last);
  // after InitRender, or when the frame switched bitmaps, the whole frame.
  const std::vector<TRect>& ChangedRects() const { return FChanged; }
  // Where the overlays drew in the last frame composed (outside them it is the water
  // frame).
  const std::vector<TRect>& OverlayRects() const { return FLastDamage; }

  // AdvResult when an overlay is active (weather on, the project has objects or the clock
  // is shown), else Result.
  TBitmap32& GetRenderResult();
  // The water frame. While overlays are composed it lives in the composed frame and this
  // is a copy made when asked (to read; what is written into it is not kept); otherwise
  // it is the frame rendered into.
  TBitmap32& Result();
  TBitmap32& AdvResult() { return FAdvResult; }
  const TBitmap32* Image() const { return FImage; }
  const TArrWaveParam& WaveParams() const { return FWaveParams; }
  TClock& Clock();
  TProject* Project() const { return FProject; }
  TAnimObjects* Objects() const { return FObjects; }
  // The water runs of each row, as the last RefreshMask found them.
  const TMaskRuns& Runs() const { return FRuns; }

  bool WeatherActive() const { return FWeatherEnable; }
  void SetWeatherActive(bool value);
  int32_t MasterSpeed() const { return FMasterSpeed; }
  void SetMasterSpeed(int32_t value);

  // How far a wave set's phase counter moves in one frame that took `elapsed` ms (its
  // direction decides the sign): what an offline renderer needs to find when the waves
  // come back to where they started.
  static int32_t CounterStep(const TWaveParam& P, bool useTimer, uint32_t elapsed, int32_t masterSpeed);
  // Phase counter of wave set i, in degrees.
  int32_t Counter(int i) const { return FCounter[Ix(i)]; }
  TSnow* Snow() const;
  TRain* Rain() const;

  bool UseTimer = true;
  bool SeamlessMode = false;
  bool ObjectEnabled = true;
  bool ShowClock = false;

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

  // How far amplitude and frequency move per row down a perspective area.
  struct TSetSteps {
    std::array<double, kWaveSetCount> A, Q;
  };

  bool HasOverlays() const;
  TOverlayInputs OverlayInputs() const;
  void PrepareSets(TSetSteps& steps);
  void RowWaves(int y, const TSetSteps& steps);
  void AdvanceCounters(uint32_t elapsed);
  // Chooses the frame the water pass writes into and makes it the water frame.
  void BeginFrame();
  void ComposeFrame(uint32_t elapsed);
  void RenderRunGeneric(int y, const TMaskRun& run);
  // These two answer whether they wrote the run (a row copy whose source stayed the same
  // is left as it is).
  bool RenderRunColumn(int y, const TMaskRun& run);
  bool RenderRunRow(int y, const TMaskRun& run);
  // Whether a row copy of this frame may be left out where its source is the last one's;
  // forgets the sources when not.
  bool KeepRowSources();
  // The rows the last water pass changed.
  const std::vector<TRowSpan>& WrittenRows() const;

  int32_t FHeight = 0, FWidth = 0;
  TIntParam FCounter{};
  TBitmap32* FImage = nullptr;
  TBitmap32 FImgMirror;
  TBitmap32* FMask = nullptr;
  TBitmap32 FMaskFit;  // the mask stretched to the picture's size when they differ
  TBitmap32 FResult;
  TBitmap32 FAdvResult;
  TBitmap32* FFrame = &FResult;  // the frame the water pass writes into
  int32_t FMasterSpeed = 100;
  std::vector<const TColor32*> FMaskBuff;
  std::vector<int16_t> FMaskBuff2Data;
  std::vector<int16_t*> FMaskBuff2;
  std::vector<const TColor32*> FImgBuff;
  std::vector<TColor32*> FMirrorBuff;
  std::array<std::vector<int32_t>, kWaveSetSlots> FRandBuff;
  std::array<bool, kWaveSetSlots> FHasDistortion{};  // some offset of the set is not 0
  TArrWaveParam FWaveParams{};
  TIntParam FSMaskY{}, FEMaskY{};
  TProject* FProject = nullptr;
  bool FWeatherEnable = false;
  bool FMirror = false;
  TAnimObjects* FObjects = nullptr;
  uint32_t FTick = 0;
  std::array<double, kTurn + 1> FArrCos{};
  std::unique_ptr<TObjectOverlay> FObjectOverlay;
  std::unique_ptr<TWeatherOverlay> FWeatherOverlay;
  std::unique_ptr<TClockOverlay> FClockOverlay;
  std::array<TOverlay*, 3> FOverlays{};  // in drawing order

  TMaskRuns FRuns;
  std::vector<TRowSpan> FWaterSpans;  // the rows the water pass may write
  // Row copies not made again. A run copied from one (shifted) source row keeps those
  // pixels: the save-under puts back what the overlays covered before the next pass. So
  // when the next frame's wave gives the run the same source row (most rows of a slow or
  // gentle wave), it already holds its pixels and is left alone. That holds while the
  // frame keeps its pixels and tables (no new start, output, picture, mask or mirror,
  // which set FSourcesStale) and no run writes into rows of others (the distortion's pixel
  // rule does: with it, every run is written every frame).
  struct TRunSource {
    const TColor32* Src = nullptr;  // the source row; null: not a row copy
    int64_t Dx = 0;                 // its shift: column x of the run came from Src[x - Dx]
    bool Whole = false;             // every column of the run came from there
  };
  std::vector<TRunSource> FRunSources;  // per run of FRuns
  const TColor32* FSourcesFrame = nullptr;  // the pixels they were written into
  bool FSourcesStale = true;
  bool FUseSources = false;             // in this frame's water pass
  bool FAnyGeneric = false;             // this frame has runs of the pixel rule
  std::vector<TRowSpan> FWrittenSpans;  // the rows this frame's water pass wrote
  // Composing without a whole-frame copy: the water frame is rendered into the composed
  // frame; what the overlays cover is kept in the save-under and put back before the next
  // frame.
  bool FWaterInAdv = false;        // the water frame lives in AdvResult and the save-under
  bool FResultCopy = false;        // and Result holds a copy of it (Result() was asked)
  bool FShownComposed = false;     // the last frame shown was AdvResult
  bool FWholeNext = true;          // the next frame differs everywhere (a new start)
  std::vector<TRect> FLastDamage;  // where the overlays drew in the last frame
  std::vector<TRect> FDamage;
  // The water frame under FLastDamage, rect by rect, in the rows that hold water (in the
  // others it is the picture).
  std::vector<TColor32> FSaveUnder;
  std::vector<TRect> FChanged;
  // Per row: the picture's row where the water pass writes none (made with the runs).
  std::vector<const TColor32*> FCleanRows;
  std::array<bool, 3> FActive{};   // which overlays this frame draws
  // The water frame into Result from AdvResult and the save-under.
  void CopyWaterToResult();
  bool WetRow(int y) const;
  // Puts the water frame back into frame under FLastDamage: in every row, in the rows with
  // water (before the water pass, which keeps some of their pixels from frame to frame),
  // or in the rows without (after it), there leaving out the spans the objects took.
  // With defer, the pieces of whole row copies are not put back but kept in FPending:
  // the water pass puts them back only where it leaves the run as it was.
  enum TRestoreRows { rrAll, rrWet, rrDry };
  void RestoreUnder(TBitmap32& frame, TRestoreRows rows = rrAll, bool taken = false, bool defer = false);
  // A piece of a whole row copy that the overlays covered, to be put back from its source
  // row unless the water pass writes the whole run again.
  struct TPending {
    size_t Run;
    int32_t Y, X0, X1;
    const TColor32* From;
    int64_t Shift;
  };
  std::vector<TPending> FPending;  // as RestoreUnder met them
  // The same pieces grouped by run (a counting sort: a sort by comparison cost more than
  // the pieces): run i's are FPendingByRun[FPendingAt[i] .. + FPendingCount[i]).
  std::vector<TPending> FPendingByRun;
  std::vector<uint32_t> FPendingAt, FPendingCount;
  void GroupPending();
  // Puts back the pending pieces of run (or, with skip, drops them), once.
  void PendingPieces(const TMaskRun& run, bool skip);
  // Keeps the composed frame's pixels under FDamage (the water frame, before any Draw)
  // where nothing else holds them: in the rows with water, columns without water are the
  // picture and a run copied whole from one source row is that row, as the last water
  // pass left them.
  void SaveUnder();
  // Columns [l, r) of row y, a row with water, piece by piece: fn(x0, x1, from, shift,
  // run), where from[x - shift] is the water frame's pixel x of the piece, or from is null
  // where only the save-under holds it; run is the piece's run of water (null: none).
  template <class Fn>
  void WetPieces(int y, int l, int r, Fn&& fn) const;
  // The water frame starts again from the picture, in Result.
  void WaterFromPicture();
  void AllChanged();
  // Places the frame GetRenderResult answers in the output's pixels or in owned memory.
  void ApplyOutput(bool kept);
  // The water frame back in memory of its own, keeping its pixels (the output is alive).
  void OwnResult();
  TColor32* FOutBits = nullptr;  // the output SetOutput gave (null: none)
  int FOutW = 0, FOutH = 0, FOutStride = 0;
  // Per frame and per row wave values.
  std::array<TSetFrame, kWaveSetCount> FSet{};
  std::array<double, kWaveSetCount> FA{}, FQ{};
  std::array<int32_t, kWaveSetCount> FDy{}, FDx{};
  TColumnRenderer FColumns;
};

}  // namespace lumi
