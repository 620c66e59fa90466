#include "dialog/uConfigModel.h"

#include <algorithm>
#include <exception>

#include "core/uAnsiText.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "player/uFrameTiming.h"
#include "project/uWaveParams.h"
#include "project/uZQProject.h"

namespace lumi {

TConfigModel::TConfigModel(std::string bundleSource, std::string iniFileName)
    : FBundleSource(std::move(bundleSource)), FIniFileName(std::move(iniFileName)) {
  FSettings.Music = true;  // the dialog's own default; the player takes the bundle's
}

TConfigModel::~TConfigModel() { FormClose(); }

std::string TConfigModel::FormShow() {
  BmpPreview.SetSize(kPreviewWidth, kPreviewHeight);
  std::string error;
  FProject = std::make_unique<TProject>();
  try {
    // Into a folder of this run alone: another copy may show its dialog or play meanwhile.
    LoadBundleInto(FBundleSource, *FProject, FBundle);
    FLoaded = true;
    FEngine = std::make_unique<TAnimEngine>();
  } catch (const std::exception& e) {
    error = e.what();
  }

  // The settings are read even without a project, so that OK keeps what the file held.
  FSettings = ReadScrSettings(FIniFileName, true);

  if (FLoaded) {
    FTitle = AnsiToUtf8(FProject->Title);
    FDescGreyed = FProject->Description.empty();
    FDesc = AnsiToUtf8(FProject->Description);
    if (!FProject->Image().Empty()) StretchSmooth(FProject->Image(), BmpPreview);
  } else {
    FTitle.clear();
    FDesc.clear();
    FDescGreyed = true;
  }
  // A speed the table does not hold leaves the slider at 0; the preview then plays at the
  // slider's speed too, which is what OK would write.
  const auto it = std::find(SpeedTable.begin(), SpeedTable.end(), FSettings.Speed);
  SpeedChanged(it == SpeedTable.end() ? 0 : static_cast<int>(it - SpeedTable.begin()));
  return error;
}

void TConfigModel::RestartPreview(bool run) {
  if (run && FLoaded && !FClosed) {
    FEngine->Start(*FProject, {FSettings.ShowClock, FSettings.ClockPos, true});
    FPreviewRunning = true;
    LastPreviewTick = GetTickCount();
    return;
  }
  // Stopped, the preview costs nothing: no timer and no object moving.
  if (FPreviewRunning && FEngine) FEngine->RenderStop();
  FPreviewRunning = false;
}

void TConfigModel::SetAutoPreview(bool checked) {
  if (FAutoPreview == checked) return;
  AutoPreviewChanged(checked);
}

void TConfigModel::AutoPreviewChanged(bool checked) {
  FAutoPreview = checked;
  RestartPreview(checked);
}

void TConfigModel::SpeedChanged(int position) {
  FSpeedPosition = std::clamp(position, 0, kSpeedPositions - 1);
  SetAutoPreview(false);
  RestartPreview(FAutoPreview);
  if (FProject) FProject->SetMasterSpeed(SpeedTable[static_cast<size_t>(FSpeedPosition)]);
}

void TConfigModel::ResetSpeed() { SpeedChanged(kSpeedResetPosition); }

void TConfigModel::SetStretch(bool checked) { FSettings.Stretch = checked; }
void TConfigModel::SetProportional(bool checked) { FSettings.Proportional = checked; }
void TConfigModel::SetSound(bool checked) { FSettings.Sound = checked; }
void TConfigModel::SetMusic(bool checked) { FSettings.Music = checked; }

// The preview shows the clock as chosen: a running preview starts again with it.
void TConfigModel::SetShowClock(bool checked) {
  FSettings.ShowClock = checked;
  if (FPreviewRunning) RestartPreview(true);
}

void TConfigModel::SetClockPos(int index) {
  FSettings.ClockPos = index >= 0 && index <= 3 ? index : -1;
  if (FPreviewRunning && FSettings.ClockPos >= 0) RestartPreview(true);
}

TScrSettings TConfigModel::Settings() const {
  TScrSettings s = FSettings;
  s.Speed = SpeedTable[static_cast<size_t>(FSpeedPosition)];
  return s;
}

int32_t TConfigModel::PreviewSpeed() const { return FProject ? FProject->MasterSpeed() : 0; }

std::string TConfigModel::Accept() {
  SetAutoPreview(false);
  try {
    WriteScrSettings(FIniFileName, Settings(), MusicEnabled());
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::string();
}

void TConfigModel::Cancel() {
  RestartPreview(false);
  SetAutoPreview(false);
}

bool TConfigModel::PreviewFrame() {
  if (!FPreviewRunning) return false;
  try {
    FEngine->RenderNext();
    StretchSmooth(FEngine->GetRenderResult(), BmpPreview);
  } catch (const std::exception&) {
    return false;  // a frame whose work raised is dropped, as in the player
  }
  return true;
}

uint32_t TConfigModel::PreviewDelay(uint32_t now) {
  const uint32_t wait = FrameSleepMs(now, LastPreviewTick);
  LastPreviewTick = now + wait;
  return std::max<uint32_t>(wait, 1);
}

void TConfigModel::FormClose() {
  if (FClosed) return;
  try {
    SetAutoPreview(false);
  } catch (...) {
    // The dialog is closing: a preview that fails to stop is dropped with it below.
  }
  FClosed = true;
  FPreviewRunning = false;
  try {
    FEngine.reset();
    FProject.reset();
    BmpPreview.SetSize(0, 0);
  } catch (...) {
    // Nothing is left to do with a half-freed preview at close; the bundle's files still go.
  }
  ClearBundleFiles(FBundle);  // never throws
}

}  // namespace lumi
