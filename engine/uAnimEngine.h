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
// The engine is a thin front over four units, and a frame goes through them in one
// direction: the wave model's values (engine/uWaveModel.h), the water tables built at the
// start (engine/uWaterTables.h), the water pass that renders the rows with water
// (engine/uWaterPass.h), and the frame compositor that owns the frames, places them in
// the output, and composes the overlays without copying the frame
// (engine/uFrameCompositor.h). RenderNext: the compositor's BeginFrame, the wave model's
// and the water pass's rows, the counters, the compositor's Compose.
//
// Time comes from GetTickCount, randomness from the process-wide generator, so a fake tick
// and a fixed seed render a project exactly.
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
#include "engine/uFrameCompositor.h"
#include "engine/uMaskRuns.h"
#include "engine/uOverlay.h"
#include "engine/uRain.h"
#include "engine/uSnow.h"
#include "engine/uWaterPass.h"
#include "engine/uWaterTables.h"
#include "engine/uWaveModel.h"
#include "engine/uWavePhase.h"
#include "project/uWaveParams.h"

namespace lumi {

class TProject;
class TAnimObjects;
class TObjectOverlay;
class TWeatherOverlay;
class TClockOverlay;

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
  const std::vector<TRect>& ChangedRects() const { return FCompositor.ChangedRects(); }
  // Where the overlays drew in the last frame composed (outside them it is the water
  // frame).
  const std::vector<TRect>& OverlayRects() const { return FCompositor.OverlayRects(); }

  // ComposedFrame when an overlay is active (weather on, the project has objects or the clock
  // is shown), else Result.
  TBitmap32& GetRenderResult();
  // The water frame. While overlays are composed it lives in the composed frame and this
  // is a copy made when asked (to read; what is written into it is not kept); otherwise
  // it is the frame rendered into.
  TBitmap32& Result();
  TBitmap32& ComposedFrame() { return FCompositor.ComposedFrame(); }
  const TBitmap32* Image() const { return FImage; }
  const TArrWaveParam& WaveParams() const { return FWaveParams; }
  TClock& Clock();
  TProject* Project() const { return FProject; }
  TAnimObjects* Objects() const { return FObjects; }
  // The water runs of each row, as the last RefreshMask found them.
  const TMaskRuns& Runs() const { return FTables.Runs(); }

  bool WeatherActive() const { return FWeatherEnable; }
  void SetWeatherActive(bool value);
  int32_t MasterSpeed() const { return FMasterSpeed; }
  void SetMasterSpeed(int32_t value);

  // How far a wave set's phase counter moves in one frame that took `elapsed` ms (its
  // direction decides the sign): what an offline renderer needs to find when the waves
  // come back to where they started.
  static int32_t CounterStep(const TWaveParam& P, bool useTimer, uint32_t elapsed, int32_t masterSpeed);
  // Phase counter of wave set i, in degrees.
  int32_t Counter(int i) const { return FWaves.Counter(Ix(i)); }
  TSnow* Snow() const;
  TRain* Rain() const;

  bool UseTimer = true;
  bool SeamlessMode = false;
  bool ObjectEnabled = true;
  bool ShowClock = false;

private:
  TOverlayInputs OverlayInputs() const;

  int32_t FHeight = 0, FWidth = 0;
  TBitmap32* FImage = nullptr;
  int32_t FMasterSpeed = 100;
  TArrWaveParam FWaveParams{};
  TProject* FProject = nullptr;
  bool FWeatherEnable = false;
  TAnimObjects* FObjects = nullptr;
  uint32_t FTick = 0;
  std::unique_ptr<TObjectOverlay> FObjectOverlay;
  std::unique_ptr<TWeatherOverlay> FWeatherOverlay;
  std::unique_ptr<TClockOverlay> FClockOverlay;
  // The frame's path: the wave model's values and the tables feed the water pass, whose
  // frame the compositor places and composes.
  TWaveModel FWaves;
  TWaterTables FTables;
  TWaterPass FPass{FTables, FWaves};
  TFrameCompositor FCompositor;
};

}  // namespace lumi
