/*
 * Loads the show on a second thread while the caller makes its window. Start launches Work, which
 * reads the bundle and settings, then blocks in WaitTarget until SetTarget or NoTarget answers;
 * only with a size does it go on to start the engine. FLock guards the target fields alone;
 * FResult and FError belong to the worker until its thread is joined.
 */
#include "forms/uShowLoader.h"

#include <utility>

#include "project/uZQProject.h"

namespace lumi {

TShowLoader::~TShowLoader() {
  if (!FThread.joinable()) return;
  // Work may be blocked in WaitTarget; without an answer the join below would never return.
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

void TShowLoader::SetTarget(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The first answer stands, so the NoTarget in Join cannot cancel an earlier SetTarget.
    if (FTargetKnown) return;
    FTargetKnown = true;
    FFit = true;
    FWidth = width;
    FHeight = height;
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

bool TShowLoader::WaitTarget(int& width, int& height) {
  std::unique_lock<std::mutex> lock(FLock);
  FTargetSet.wait(lock, [this] { return FTargetKnown; });
  width = FWidth;
  height = FHeight;
  return FFit;
}

void TShowLoader::Work() {
  try {
    TResult& r = FResult;
    LoadBundleInto(FInput.BundleSource, *r.Project, r.Bundle);
    // "Music" defaults to what the bundle says; the command line beats the file.
    r.Settings = ReadScrSettings(FInput.SettingsPath, r.Bundle.Music, FInput.Overrides);
    if (FInput.WindowedMode) r.Settings.ShowClock = false;
    int w = 0, h = 0;
    // Without a target the load ends here: project, bundle and settings are filled, Engine stays
    // null.
    if (!WaitTarget(w, h)) return;
    TProject& p = *r.Project;
    const int picW = p.Image().Width(), picH = p.Image().Height();
    // Fitted once here, so that a full-screen frame is copied without scaling.
    if (r.Settings.Stretch && w > 0 && h > 0 && (w != picW || h != picH))
      ResizeProject(r.Settings.Proportional, p, w, h);
    p.SetMasterSpeed(r.Settings.Speed);
    r.Engine = CreateEngineLink();
    r.Engine->Start(p, r.Settings.ShowClock, r.Settings.ClockPos, p.Weather().HasWeather());
    r.WaterOnly = r.Engine->WaterRows(r.WaterRows);
  } catch (...) {
    FError = std::current_exception();
  }
}

void TShowLoader::Join(TResult& out) {
  NoTarget();
  FThread.join();
  out = std::move(FResult);
  FResult = TResult{};
  // Thrown after the hand-over, so a caller whose load failed still holds whatever was extracted
  // and must clear it.
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

}  // namespace lumi
