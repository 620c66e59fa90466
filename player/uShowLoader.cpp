#include "player/uShowLoader.h"

#include <utility>

#include "core/uErrors.h"
#include "objects/uAnimObjects.h"
#include "project/uZQProject.h"

namespace lumi {

TShowLoader::~TShowLoader() {
  if (!FThread.joinable()) return;
  NoTarget();
  FThread.join();
  // Never handed over: the engine goes before the project it borrows from, then the files.
  FResult.Engine.reset();
  FResult.Project.reset();
  ClearBundleFiles(FResult.Bundle);
}

void TShowLoader::Start(TInput input) {
  FInput = std::move(input);
  FResult.Project = std::make_unique<TProject>();
  FThread = std::thread([this] { Work(); });
}

void TShowLoader::SetTarget(TFitRule fit) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FTargetKnown) return;
    FTargetKnown = true;
    FFit = std::move(fit);
  }
  FTargetSet.notify_one();
}

void TShowLoader::NoTarget() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FTargetKnown) return;
    FTargetKnown = true;
  }
  FTargetSet.notify_one();
}

bool TShowLoader::WaitTarget(TFitRule& fit) {
  std::unique_lock<std::mutex> lock(FLock);
  FTargetSet.wait(lock, [this] { return FTargetKnown; });
  fit = FFit;
  return static_cast<bool>(fit);
}

void TShowLoader::Work() {
  try {
    TResult& r = FResult;
    TProject& p = *r.Project;
    // The picture is decoded once the size it is shown at is known.
    p.DeferPicture = true;
    LoadBundleInto(FInput.BundleSource, p, r.Bundle);
    // "Music" defaults to what the bundle says; the command line beats the file.
    r.Settings = ReadScrSettings(FInput.SettingsPath, r.Bundle.Music, FInput.Overrides);
    // The settings file's clock is for the screensaver; in a window only --clock shows one.
    if (FInput.WindowedMode && !FInput.Overrides.ShowClock) r.Settings.ShowClock = false;
    TFitRule rule;
    const bool target = WaitTarget(rule);
    const int picW = p.OrgWidth, picH = p.OrgHeight;
    const TFitSize size = target ? rule(picW, picH) : TFitSize{};
    const int w = size.W, h = size.H;
    // Fitted once here, so that a full-screen frame is copied without scaling.
    const bool fit = target && r.Settings.Stretch && w > 0 && h > 0 && (w != picW || h != picH);
    int shownW = 0, shownH = 0;  // the whole picture
    if (fit) {
      shownW = w;
      shownH = h;
      FitProjectSize(r.Settings.Proportional, picW, picH, shownW, shownH);
    }
    DecodeShownPicture(p, shownW, shownH);
    if (!target) return;
    if (fit) ResizeProjectFrom(r.Settings.Proportional, p, w, h, picW, picH);
    p.SetMasterSpeed(r.Settings.Speed);
    if (FInput.VirtualClock || FInput.StepObjectsHere) p.Objects().SetThreaded(false);
    r.Engine = std::make_unique<TAnimEngine>();
    r.Engine->Start(p, {r.Settings.ShowClock, r.Settings.ClockPos, true});
  } catch (...) {
    FError = std::current_exception();
  }
}

void TShowLoader::DecodeShownPicture(TProject& project, int shownW, int shownH) {
  try {
    project.DecodePicture(shownW, shownH);
  } catch (const std::exception& e) {
    // Told like any other fault of the project file.
    throw ELumiError(FInput.BundleSource + ": the project cannot be loaded: " + e.what());
  }
}

void TShowLoader::Join(TResult& out) {
  NoTarget();
  FThread.join();
  out = std::move(FResult);
  FResult = TResult{};
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

}  // namespace lumi
