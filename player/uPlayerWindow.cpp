#include "player/uPlayerWindow.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "core/uAnsiText.h"
#include "core/uMessages.h"
#include "core/uErrors.h"
#include "core/uPaths.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "engine/uVirtualClock.h"
#include "objects/uObjectThread.h"
#include "player/uFrameTiming.h"
#include "player/uMessagePicture.h"
#include "player/uPlayerMessage.h"
#include "player/uWallpaperControl.h"
#include "platform/uMessageBox.h"
#include "platform/uCloseDeadline.h"
#include "platform/uSignals.h"
#include "project/uZQProject.h"

namespace lumi {

static const char kAppTitle[] = "Lumivale Screensaver";

static uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

TPlayerWindow::TPlayerWindow(TPlayerOptions options, std::unique_ptr<TPlayTarget> target)
    : FOptions(std::move(options)),
      FTarget(std::move(target)),
      FInput(!FTarget->InputEnds()),
      FLoader(std::make_unique<TShowLoader>()) {}

TPlayerWindow::~TPlayerWindow() {
  // A load still under way is waited for, and what it made but never handed over goes.
  FLoader.reset();
  // The engine borrows from the project and its object threads read it: it goes first.
  FEngine.reset();
  FProject.reset();
  // Sound and windows go before SDL ends, which the target's end does last.
  FSoundOutput.reset();
  FTarget.reset();
}

int TPlayerWindow::Run() {
  const char* stats = std::getenv("LUMI_STATS");
  FStats = stats && *stats && *stats != '0';
  // The process's generator is seeded before anything draws from it, the loader's engine
  // included.
  Randomize();
  // The bundle, the project and the engine are made while the window is created and
  // mapped; a window that cannot be made leaves the loader to clean up after itself.
  if (FOptions.VirtualFrameMs > 0) {
    FVirtualClock = std::make_unique<TVirtualClock>(FOptions.VirtualFrameMs);
    FVirtualClock->Begin();
  }
  FLoader->Start({FOptions.BundleSource, SettingsFilePath(FOptions.ProgramPath), FOptions.Overrides,
                 FOptions.WindowedMode, FVirtualClock != nullptr, FOptions.StepObjectsHere});
  if (!FormCreate()) return 1;
  FLoader->SetTarget(FTarget->FitRule());
  const uint32_t started = GetTickCount();
  Show();
  // Each pass: the events that piled up, then a frame and the rest of its period, or,
  // with nothing to draw, a wait for the next event.
  while (!FClosed) {
    HandlePendingEvents();
    if (FClosed) break;
    if (FPlaying && !FPaused && AppIdle()) PaceFrame();
    else WaitForEvent();
  }
  FormDestroy();
  if (FStats) ReportStats(started);
  return 0;
}

bool TPlayerWindow::FormCreate() {
  // The program's name is the title until the project's title is known.
  const std::string problem = FTarget->Create(ProgramName());
  if (problem.empty()) return true;
  ReportPlayerMessage(TMessageSurface::msNoWindow, kAppTitle, problem);
  return false;
}

std::string TPlayerWindow::ProgramName() const {
  const std::string name = ExtractFileName(FOptions.ProgramPath);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void TPlayerWindow::Show() {
  try {
    FormShow();
  } catch (const std::exception& e) {
    FLoadError = e.what();
  }
  FTarget->Reveal();
  if (!FPlaying) PaintStill();
  // The reason is drawn in the window, which input closes as a screensaver's; stderr hears
  // it, and a program window also shows it in a box.
  if (!FLoadError.empty()) ReportPlayerMessage(FTarget->MessageSurface(), kAppTitle, FLoadError);
}

void TPlayerWindow::PaintStill() {
  if (FLoadError.empty()) {
    FTarget->PresentStill(nullptr);
    return;
  }
  FMessagePicture.SetSize(FTarget->Width(), FTarget->Height());
  DrawMessagePicture(FMessagePicture, "This screensaver cannot play", FLoadError);
  FTarget->PresentStill(&FMessagePicture);
}

void TPlayerWindow::FormShow() {
  FInput = TScrInput(!FTarget->InputEnds());
  FSoundOutput = CreateSoundOutput();
  // A screen turns black at once, before the bundle is ready.
  FTarget->ShowBlack();
  FMasterSpeed = TakeLoad();
  FInput.ResetMouse();
  StartScene();
}

void TPlayerWindow::StartScene() {
  FSoundOutput->SetVolume(FBundle.SoundVol);
  FSoundOutput->SetMusicVolume(FBundle.MusicVol);
  // A music file that cannot be played leaves the show silent.
  if (FMusic && !FBundle.MusicFile.empty()) FSoundOutput->PlayMusic(FBundle.MusicFile);
  FPlaying = true;  // from here on the loop draws frames
  FTarget->StartPlay({AnsiToUtf8(FProject->Title), FProject->OrgWidth, FProject->OrgHeight, FStretch,
                      FProportional});
  if (FSound) {
    InitSoundEffects();
    CheckSoundEffects();  // looping effects start with the show, not a frame later
  }
  // A pause that came before the scene played holds it at once.
  if (FPaused) {
    HoldObjects(true);
    StopSound();
  }
}

int TPlayerWindow::TakeLoad() {
  TShowLoader::TResult r;
  std::exception_ptr error;
  try {
    FLoader->Join(r);
  } catch (...) {
    error = std::current_exception();
  }
  // Whatever was made is the window's now, for its close sequence, even when the load
  // failed half way.
  FProject = std::move(r.Project);
  FBundle = std::move(r.Bundle);
  FEngine = std::move(r.Engine);
  if (error) std::rethrow_exception(error);
  if (!FEngine) throw ELumiError(FOptions.BundleSource + ": the engine was not started");
  return TakeSettings(r.Settings);
}

int TPlayerWindow::TakeSettings(const TScrSettings& s) {
  FStretch = s.Stretch;
  FProportional = s.Proportional;
  FSound = s.Sound;
  FMusic = s.Music;
  FShowClock = s.ShowClock;  // the loader keeps a program build's clock off
  FClockPosition = s.ClockPos;
  return s.Speed;
}

void TPlayerWindow::Pause(bool on) {
  if (on == FPaused) return;
  FPaused = on;
  if (!FPlaying || FClosed) return;
  HoldObjects(on);
  if (on) {
    StopSound();
    return;
  }
  if (FMusic && !FBundle.MusicFile.empty()) FSoundOutput->PlayMusic(FBundle.MusicFile);
  // The scene goes on from where it stood, not leaping over the pause.
  FEngine->ResumeAfterPause();
  FNextFrameNs = 0;
  FLastStepNs = -1;
}

void TPlayerWindow::StopSound() {
  FSoundOutput->Stop();
  if (FSoundOutput->MusicOpen()) FSoundOutput->StopMusic();
}

void TPlayerWindow::HoldObjects(bool on) {
  TAnimObjects& objects = FProject->Objects();
  for (int i = 0; i < objects.Count(); ++i) {
    if (on) objects.Objects(i)->Hold();
    else objects.Objects(i)->Release();
  }
}

void TPlayerWindow::Replace(const std::string& command) {
  const std::optional<TWallpaperPlay> play = DecodePlayCommand(command);
  if (!play || !FPlaying || FClosed) return;
  TShowLoader loader;
  loader.Start({play->BundleSource, play->SettingsPath, play->Overrides, false, false, FOptions.StepObjectsHere});
  loader.SetTarget(FTarget->FitRule());
  TShowLoader::TResult r;
  try {
    loader.Join(r);
    if (!r.Engine) throw ELumiError(play->BundleSource + ": the engine was not started");
  } catch (const std::exception& e) {
    // What was made goes; the scene that plays goes on.
    r.Engine.reset();
    r.Project.reset();
    ClearBundleFiles(r.Bundle);
    Warn(std::string(e.what()) + "; the scene that plays goes on");
    return;
  }
  // The old scene's frame stays on screen until the new one draws over it.
  FSoundOutput->Stop();
  if (FSoundOutput->MusicOpen()) {
    FSoundOutput->StopMusic();
    FSoundOutput->CloseMusic();
  }
  FEngine.reset();
  FProject.reset();
  ClearBundleFiles(FBundle);
  FProject = std::move(r.Project);
  FBundle = std::move(r.Bundle);
  FEngine = std::move(r.Engine);
  FOptions.BundleSource = play->BundleSource;
  FLastStepNs = -1;
  FMasterSpeed = TakeSettings(r.Settings);
  FSoundScheduler = TSoundScheduler();
  StartScene();
}

void TPlayerWindow::Close() {
  // Linux has no screensaver password service to ask (locking the screen belongs to the
  // desktop's locker), so every close request is allowed.
  if (!FClosed) FormClose();
}

void TPlayerWindow::FormClose() {
  // The loop ends after this pass; the engine, the project and the sound output go below.
  FClosed = true;
  // Nothing below may hold the process: a hung sound server, say.
  AnnounceClose();
  // An error in a step ends the sequence; the window closes regardless.
  try {
    FInput.SetClosing();
    if (FSoundOutput && FSoundOutput->MusicOpen()) {
      FSoundOutput->StopMusic();
      FSoundOutput->CloseMusic();
    }
    FPlaying = false;
    // The project file and the sounds go with the run's folder (FormDestroy), which
    // deletes exactly the files this run wrote: never a path taken from the project.
    // The engine borrows from the project: it goes first. The object threads stop here.
    FEngine.reset();
    FProject.reset();
    FTarget->Leave();
    if (FSoundOutput) {
      FSoundOutput->Stop();
      FSoundOutput.reset();
    }
  } catch (...) {
    // The window is closing whatever happens: what failed cannot be retried, and the run's
    // folder still goes in FormDestroy.
  }
}

void TPlayerWindow::FormDestroy() {
  // ClearBundleFiles has said why on stderr.
  ClearBundleFiles(FBundle);
}

void TPlayerWindow::HandlePendingEvents() {
  if (StopRequested()) {
    Close();
    return;
  }
  // Continued after a stop: the next frame follows on at once and the animation takes a
  // short step, not the whole pause.
  if (TakeResumed() && FPlaying) FEngine->ResumeAfterPause();
  TTargetEvent e;
  while (!FClosed && FTarget->PollEvent(e)) HandleEvent(e);
  if (!FClosed && !FTarget->Alive()) Close();
}

void TPlayerWindow::WaitForEvent() {
  // Nothing to draw: wait for the next event, looking at the stop flag now and then.
  TTargetEvent e;
  // Paused, the wait is long: a command, an X event, news of the session or a signal ends
  // it at once; the timeout only bounds a signal that came just before the wait.
  if (FTarget->WaitEvent(e, FPaused ? 5000 : 100)) HandleEvent(e);
  // A show that failed keeps its window black through exposes.
  if (!FPlaying && !FClosed && FTarget->NeedsRepaint()) PaintStill();
}

void TPlayerWindow::HandleEvent(const TTargetEvent& e) {
  switch (e.Kind) {
    case TTargetEventKind::evQuit:
      Close();
      break;
    case TTargetEventKind::evKey:
      if (FInput.KeyDown()) Close();
      break;
    case TTargetEventKind::evButton:
      if (FInput.MouseDown()) Close();
      break;
    case TTargetEventKind::evMotion:
      if (FInput.MouseMove(e.X, e.Y)) Close();
      break;
    case TTargetEventKind::evQueued:
      if (FSoundOutput) FSoundOutput->HandleEvent(TQueuedEvent{e.Type, e.Code});
      break;
    case TTargetEventKind::evPause:
      Pause(true);
      break;
    case TTargetEventKind::evResume:
      Pause(false);
      break;
    case TTargetEventKind::evReplace:
      Replace(e.Text);
      break;
    case TTargetEventKind::evNone:
      break;
  }
}

bool TPlayerWindow::AppIdle() {
  try {
    const uint64_t t0 = FStats ? NowNs() : 0;
    if (FVirtualClock) FVirtualClock->Advance(*FProject);
    else if (FOptions.StepObjectsHere) StepObjects();
    // The frame is written where it is shown, when the target lends its pixels.
    const TFrameBuffer out = FTarget->FrameBuffer(FEngine->FrameWidth(), FEngine->FrameHeight());
    FEngine->SetOutput(out.Frame, out.Kept);
    FEngine->RenderNext();
    const uint64_t t1 = FStats ? NowNs() : 0;
    CheckSoundEffects();
    DrawFrame();
    if (FStats) {
      const uint64_t t2 = NowNs();
      FRenderNs += t1 - t0;
      FDrawNs += t2 - t1;
      if (FFrames == 0) FFirstFrameNs = t2;
      FLastFrameNs = t2;
    }
  } catch (const std::exception& e) {
    ReportFrameFault(e.what());
    return false;
  } catch (...) {
    ReportFrameFault("an unknown error");
    return false;
  }
  ++FFrames;
  return true;
}

void TPlayerWindow::StepObjects() {
  // The steps that fell due since the last frame, as an object's thread would make them.
  const int64_t now = static_cast<int64_t>(NowNs());
  if (FLastStepNs < 0) FLastStepNs = now / TObjectThread::kStepNs * TObjectThread::kStepNs;
  for (int64_t n = TObjectThread::StepsOwed(now, FLastStepNs); n > 0; --n) FProject->Objects().Step();
}

void TPlayerWindow::PaceFrame() {
  if (FVirtualClock) return;  // virtual time does not pass by sleeping
  // Frames start on a grid of the period on the monotonic clock, slept to in nanoseconds:
  // waking late and milliseconds rounded down would otherwise each lengthen every period
  // (29 frames a second instead of 31). A frame that ran past its point starts the grid
  // again from now, as a frame that used its period up goes on at once.
  const uint64_t period = uint64_t{kFramePeriodMs} * 1000000u, now = NowNs();
  FNextFrameNs += period;
  if (FNextFrameNs <= now || FNextFrameNs > now + period) {
    FNextFrameNs = now;
  } else {
    const timespec at{static_cast<time_t>(FNextFrameNs / 1000000000u), static_cast<long>(FNextFrameNs % 1000000000u)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
}

void TPlayerWindow::DrawFrame() {
  // Dry land never changes once shown: only what the engine changed is pushed.
  FTarget->Present(FEngine->GetRenderResult(), &FEngine->ChangedRects());
}

void TPlayerWindow::ReportFrameFault(const std::string& reason) {
  // The frame is dropped and the next event resumes the loop; a fault that repeats every
  // frame is told once, not thirty times a second.
  if (FFrameFaultTold) return;
  FFrameFaultTold = true;
  Warn("a frame could not be drawn (" + reason + "); frames that fail are dropped");
}

void TPlayerWindow::InitSoundEffects() {
  FSoundScheduler.InitSoundEffects(FProject->SoundEffect, FProject->SoundEffectCount(), *FSoundOutput);
}

void TPlayerWindow::CheckSoundEffects() {
  if (FSoundOutput) FSoundScheduler.CheckSoundEffects(*FSoundOutput);
}

void TPlayerWindow::ReportStats(uint32_t started) const {
  // seconds is the whole run, loading included; fps is the rate between the first frame
  // shown and the last, so that a slow start does not read as slow play.
  const double secs = static_cast<uint32_t>(GetTickCount() - started) / 1000.0;
  const double playing = (FLastFrameNs - FFirstFrameNs) / 1e9;
  const double n = FFrames > 0 ? static_cast<double>(FFrames) : 1.0;
  char line[200];
  std::snprintf(line, sizeof line, "frames=%llu seconds=%.2f fps=%.2f render_ms=%.2f draw_ms=%.2f speed=%d",
                static_cast<unsigned long long>(FFrames), secs,
                FFrames > 1 && playing > 0 ? (FFrames - 1) / playing : 0.0, FRenderNs / n / 1e6,
                FDrawNs / n / 1e6, static_cast<int>(FMasterSpeed));
  Warn(line);
}

}  // namespace lumi
