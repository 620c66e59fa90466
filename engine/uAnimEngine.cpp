/*
 * Ties the wave counters, water tables, row pass and compositor into one frame loop and holds what
 * they share: the project pointers, the last tick and the overlay switches. SetProject must come
 * before InitRender, which sizes and builds everything and renders a first frame; each RenderNext
 * then turns the time since the last tick into movement. Changes to the mask, distortion, mirror
 * or picture rebuild the tables concerned and mark the pass's sources stale, so the next frame
 * does not use old ones.
 */
#include "engine/uAnimEngine.h"

#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uClockOverlay.h"
#include "engine/uObjectOverlay.h"
#include "engine/uWeatherOverlay.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "project/uZQProject.h"

namespace lumi {

// Members are built in the header's declaration order, so the compositor, declared last, gets
// tables, a pass and overlays that already exist. Moving it up there would hand it null overlay
// pointers.
TAnimEngine::TAnimEngine()
    : FObjectOverlay(std::make_unique<TObjectOverlay>()),
      FWeatherOverlay(std::make_unique<TWeatherOverlay>()),
      FClockOverlay(std::make_unique<TClockOverlay>()),
      FCompositor(FTables, FPass, {FObjectOverlay.get(), FWeatherOverlay.get(), FClockOverlay.get()}) {}

TAnimEngine::~TAnimEngine() = default;

void TAnimEngine::Start(TProject& project, const TEngineOptions& options) {
  SetProject(&project);
  // Set before InitRender, which reads ShowClock when it starts the compositor.
  ShowClock = options.ShowClock;
  Clock().SetPosition(static_cast<TClockPosition>(options.ClockPosition));
  InitRender();
  SetWeatherActive(options.Weather && project.Weather().HasWeather());
}

void TAnimEngine::SetProject(TProject* project) {
  FProject = project;
  FImage = &project->Image();
  // A copy: later edits to the project's wave sets have no effect here until SetProject runs
  // again.
  FWaveParams = project->WaveParams();
  FObjects = &project->Objects();
  FMasterSpeed = project->MasterSpeed();
  FCompositor.SetPicture(FImage);
}

TOverlayInputs TAnimEngine::OverlayInputs() const {
  TOverlayInputs in;
  in.Project = FProject;
  in.Objects = FObjects;
  in.ObjectEnabled = ObjectEnabled;
  in.WeatherActive = FWeatherEnable;
  in.ShowClock = ShowClock;
  in.UseTimer = UseTimer;
  in.SeamlessMode = SeamlessMode;
  in.MasterSpeed = FMasterSpeed;
  return in;
}

TClock& TAnimEngine::Clock() { return FClockOverlay->Clock(); }
TSnow* TAnimEngine::Snow() const { return FWeatherOverlay->Snow(); }
TRain* TAnimEngine::Rain() const { return FWeatherOverlay->Rain(); }

TBitmap32& TAnimEngine::GetRenderResult() {
  return FCompositor.HasOverlays(OverlayInputs()) ? FCompositor.ComposedFrame() : FCompositor.Result();
}

TBitmap32& TAnimEngine::Result() { return FCompositor.Result(); }

void TAnimEngine::InitRender() {
  if (FProject == nullptr) return;
  FTick = GetTickCount();
  FWidth = FImage->Width();
  FHeight = FImage->Height();
  // Asks whether the project has weather at all, not whether it is switched on, since
  // SetWeatherActive can turn it on later without another InitRender.
  FCompositor.Start(FWidth, FHeight,
                    FProject->Weather().WeatherType() > 0 || FObjects->Count() > 0 || ShowClock);
  Randomize();
  FWaves.Reset();
  FTables.Start(*FImage, FProject->Mask(), FWaveParams);
  RefreshMask();
  RefreshDistortion();

  const TRect all{0, 0, FWidth, FHeight};
  for (int i = 0; i < FObjects->Count(); ++i) FObjects->Objects(i)->Play(all, FProject->OrgWidth, FProject->OrgHeight);
  FCompositor.Restart(OverlayInputs());
  SetWeatherActive(FWeatherEnable);
  RenderNext();
  FCompositor.FirstFrameShown();
  FPass.SourcesStale();
}

void TAnimEngine::SetOutput(TBitmap32* out, bool kept) { FCompositor.SetOutput(out, kept); }

void TAnimEngine::RefreshMask() {
  // The save-under follows the rows that hold water: the last overlays come off before
  // those rows change.
  FCompositor.BeforeMaskChange();
  FTables.RefreshMask();
  FPass.Resize(FWidth);
  FPass.SourcesStale();
}

void TAnimEngine::RefreshDistortion() {
  FTables.RefreshDistortion(FWaveParams);
  FPass.SourcesStale();
}

void TAnimEngine::BuildMirror() {
  FTables.BuildMirror(FWaveParams);
  FPass.SourcesStale();
}

void TAnimEngine::RenderNext() {
  if (FProject == nullptr) return;
  const uint32_t now = GetTickCount();
  // Unsigned subtraction survives the tick's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
  const uint32_t elapsed = now - FTick;
  FTick = now;
  // One snapshot serves both BeginFrame and Compose, so the two agree on which overlays play.
  const TOverlayInputs in = OverlayInputs();
  TBitmap32& frame = FCompositor.BeginFrame(in);
  FWaves.BeginFrame(FWaveParams, FTables.FirstY(), FTables.LastY());
  FPass.Render(frame, FCompositor.Whole(), FCompositor.Hook());
  FCompositor.EndPass();
  // The counters move after the rows are rendered, so this elapsed time shows in the waves of the
  // next frame, while the overlays get it in this one.
  FWaves.Advance(FWaveParams, UseTimer, elapsed, FMasterSpeed);
  FCompositor.Compose(in, elapsed);
}

void TAnimEngine::ResumeAfterPause() {
  const uint32_t now = GetTickCount();
  // A gap of exactly 1000 ms still counts in full; 1001 ms shrinks to 10.
  if (now - FTick > 1000) FTick = now - 10;
}

void TAnimEngine::RenderRow(int y) { FPass.Row(y); }

int32_t TAnimEngine::CounterStep(const TWaveParam& P, bool useTimer, uint32_t elapsed, int32_t masterSpeed) {
  return TWaveModel::CounterStep(P, useTimer, elapsed, masterSpeed);
}

void TAnimEngine::SetWeatherActive(bool value) {
  FWeatherEnable = value;
  FCompositor.WholeNext();  // the next frame is presented whole
  FWeatherOverlay->Start(value, FProject ? &FProject->Weather() : nullptr, FCompositor.ComposedFrame());
}

void TAnimEngine::SetMasterSpeed(int32_t value) {
  FMasterSpeed = value;
  if (FWeatherEnable) FWeatherOverlay->SetMasterSpeed(value);
}

void TAnimEngine::RefreshImage() {
  if (!FCompositor.PictureChanged()) return;
  FPass.SourcesStale();
  FTables.RefreshMirror(FWaveParams);
}

void TAnimEngine::RefreshWeather() {
  if (FProject) FWeatherOverlay->Refresh(FProject->Weather());
}

void TAnimEngine::RenderStop() {
  // No project has been set yet, so there is nothing to stop.
  if (FObjects == nullptr) return;
  for (int i = 0; i < FObjects->Count(); ++i) FObjects->Objects(i)->Stop();
}

}  // namespace lumi
