#pragma once
// TShowLoader: the part of the play window's show that needs no window, done on a thread
// of its own while the GUI thread creates the window and maps it (which mostly waits for
// the X server): the bundle is extracted and the project loaded, the settings file read,
// and, once the window tells the size it fits the project to, the picture decoded at the
// size it is shown (shrunk while decoding where it is stored larger), the project fitted
// and the engine started (SetProject .. SetWeatherActive). The window takes the result at the
// place of its show where the first of these used to run, so what a person sees keeps its
// order: the full screen turns black at once, then the picture comes.
//
// Threads: Start, SetTarget, NoTarget and Join are called on the GUI thread; the loader's
// thread touches only what it creates (the project, the bundle's files, the engine) until
// Join hands them over, after the thread has ended. Nothing of SDL is touched off the GUI
// thread.
//
// Every path cleans up: a loader destroyed before Join (the window could not be created)
// waits for its thread and removes the run's folder; an error on the thread reaches the
// window at Join, with whatever had been made by then handed over for its close sequence.
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/uTypes.h"
#include "engine/uAnimEngine.h"
#include "player/uPlayTarget.h"
#include "player/uBundleFiles.h"
#include "config/uScrSettings.h"

namespace lumi {

class TProject;

class TShowLoader {
public:
  struct TInput {
    std::string BundleSource;
    std::string SettingsPath;
    TScrOverrides Overrides;
    bool WindowedMode = false;  // a program build: a clock only when --clock asks
    bool VirtualClock = false;  // the objects are stepped by the window, not by threads
    bool StepObjectsHere = false;  // the same on the real clock (the wallpaper)
  };
  // What the window takes over at Join. Engine is null when there was no target
  // (NoTarget) or when the load failed before.
  struct TResult {
    std::unique_ptr<TProject> Project;
    TBundleLoad Bundle;
    TScrSettings Settings;
    std::unique_ptr<TAnimEngine> Engine;
  };

  TShowLoader() = default;
  ~TShowLoader();
  TShowLoader(const TShowLoader&) = delete;
  TShowLoader& operator=(const TShowLoader&) = delete;

  // Starts the thread: bundle, project, settings; then it waits for the target.
  void Start(TInput input);
  // The rule giving the client size the project is fitted to ("Stretch"); the thread goes
  // on with the fit and the engine. The rule is called on the loader's thread.
  void SetTarget(TFitRule fit);
  // There will be no frames (the window could not be made): the thread ends after the
  // settings.
  void NoTarget();
  bool Started() const { return FThread.joinable(); }
  // Waits for the thread and hands over what it made; rethrows its error after that.
  void Join(TResult& out);

private:
  void Work();
  bool WaitTarget(TFitRule& fit);
  void DecodeShownPicture(TProject& project, int shownW, int shownH);

  TInput FInput;
  TResult FResult;  // the thread's until Join
  std::exception_ptr FError;
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FTargetSet;
  bool FTargetKnown = false;  // guarded by FLock
  TFitRule FFit;  // guarded by FLock
};

}  // namespace lumi
