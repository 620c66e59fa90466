#include "forms/FStndAlneScr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uMath.h"
#include "core/uPaths.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "forms/uFrameTiming.h"
#include "forms/uMessagePicture.h"
#include "forms/uPlayerMessage.h"
#include "platform/uAppIcon.h"
#include "platform/uDisplayCheck.h"
#include "platform/uMessageBox.h"
#include "platform/uMonitors.h"
#include "platform/uPresenter.h"
#include "platform/uSignals.h"
#include "platform/uX11Window.h"
#include "project/uZQProject.h"

namespace lumi {

static const char kAppTitle[] = "Lumivale Screensaver";

static uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

TfmStndAlneScr::TfmStndAlneScr(TPlayerOptions options)
    // A foreign window belongs to xscreensaver: input there is none of our business.
    : FOptions(std::move(options)), FInput(FOptions.WindowedMode || FOptions.Foreign) {}

TfmStndAlneScr::~TfmStndAlneScr() {
  FKeyboard.Release();  // on SDL's connection, which SDL_Quit below closes
  for (THead& h : FHeads) {
    h.Presenter.reset();
    SDL_DestroyWindow(h.Window);
  }
  FPresenter.reset();
  if (FWindow) SDL_DestroyWindow(FWindow);
  if (FSdlStarted) SDL_Quit();
}

int TfmStndAlneScr::Run() {
  const char* stats = std::getenv("LUMI_STATS");
  FStats = stats && *stats && *stats != '0';
  // The process's generator is seeded before anything draws from it, the loader's engine
  // included.
  Randomize();
  // The bundle, the project and the engine are made while the window is created and
  // mapped; a window that cannot be made leaves the loader to clean up after itself.
  FLoader.Start({FOptions.BundleSource, SettingsFilePath(FOptions.ProgramPath), FOptions.Overrides,
                 FOptions.WindowedMode});
  if (!FormCreate()) return 1;
  HandTargetToLoader();
  const uint32_t started = GetTickCount();
  Show();
  // Each pass: the events that piled up, then a frame and the rest of its period, or,
  // with nothing to draw, a wait for the next event.
  while (!FClosed) {
    HandlePendingEvents();
    if (FClosed) break;
    if (FIdleInstalled && AppIdle()) PaceFrame();
    else if (!FClosed) WaitForEvent();
  }
  FormDestroy();
  if (FStats) ReportStats(started);
  return 0;
}

bool TfmStndAlneScr::FormCreate() {
  // Our own handlers turn the signals into the orderly close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A screensaver must keep covering the screen when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface straight through XShm: SDL would otherwise back it with an OpenGL
  // texture, which costs ~20 ms a 1080p frame on a machine without a GPU (XShm: ~0.4 ms).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // X11 and nothing else: SDL's fallback drivers would play into nothing.
  UseX11Driver();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    ReportPlayerMessage(TMessageSurface::msNoWindow, kAppTitle, std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  FSdlStarted = true;
  if (FOptions.Foreign) {
    if (!TakeForeignTarget()) return false;
  } else {
    FWindow = CreateOwnWindow();
  }
  if (!FWindow) {
    ReportPlayerMessage(TMessageSurface::msNoWindow, kAppTitle, std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  FPresenter = std::make_unique<TPresenter>(FWindow);
  FPresenter->SetAlwaysFullPush(FOptions.Foreign);
  return true;
}

std::string TfmStndAlneScr::ProgramName() const {
  const std::string name = ExtractFileName(FOptions.ProgramPath);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

SDL_Window* TfmStndAlneScr::CreateOwnWindow() {
  // All start hidden: show decides when each becomes visible. The program's name is the
  // title until the project's title is known.
  const std::string title = ProgramName();
  SDL_Window* w = nullptr;
  if (FOptions.WindowedMode) {
    // Placed and sized to the picture once the bundle is loaded.
    w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 688, 446,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  } else {
    FMonitors = QueryMonitors();
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    if (FMonitors.size() == 1) {
      SDL_DisplayMode dm{};
      SDL_GetDesktopDisplayMode(0, &dm);
      w = SDL_CreateWindow(title.c_str(), 0, 0, dm.w > 0 ? dm.w : 640, dm.h > 0 ? dm.h : 480,
                           flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      // One borderless window on each monitor; the first (the primary) is the window the
      // project is fitted to, the others show the same frame.
      for (size_t i = 1; i < FMonitors.size(); ++i) {
        const TMonitor& m = FMonitors[i];
        if (SDL_Window* head = SDL_CreateWindow(title.c_str(), m.X, m.Y, m.W, m.H, flags)) {
          SetAppIcon(head);
          FHeads.push_back({head, std::make_unique<TPresenter>(head)});
        }
      }
      const TMonitor& m = FMonitors[0];
      w = SDL_CreateWindow(title.c_str(), m.X, m.Y, m.W, m.H, flags);
    }
  }
  if (w) SetAppIcon(w);
  return w;
}

void TfmStndAlneScr::ShowHeads() {
  for (THead& h : FHeads) {
    SDL_ShowWindow(h.Window);
    h.Presenter->Clear();
  }
}

void TfmStndAlneScr::DrawHeads(const TBitmap32& frame, const std::vector<TRowSpan>* changed) {
  // The frame as a screen of that size would show it: stretched to fill it, or fitted with
  // its proportions kept, when "Stretch" is on; centred at its own size otherwise.
  for (THead& h : FHeads) {
    TPresenter& p = *h.Presenter;
    const int w = p.Width(), hh = p.Height();
    if (FStretch && !FProportional && (w != frame.Width() || hh != frame.Height())) {
      p.Stretch(frame);
    } else if (FStretch && (w != frame.Width() || hh != frame.Height()) && frame.Width() > 0 && frame.Height() > 0) {
      // Proportional: the largest copy that fits, centred.
      const double scale = std::min(static_cast<double>(w) / frame.Width(), static_cast<double>(hh) / frame.Height());
      const int dw = Round(frame.Width() * scale), dh = Round(frame.Height() * scale);
      p.StretchTo(frame, (w - dw) / 2, (hh - dh) / 2, dw, dh);
    } else {
      const TFrameOffset o = FrameOffset(false, false, w, hh, frame.Width(), frame.Height());
      p.Copy(frame, o.X, o.Y, changed);
    }
  }
}

bool TfmStndAlneScr::TakeForeignTarget() {
  // xscreensaver may destroy its window while we draw: that must not end the process.
  TolerateVanishedWindows();
  FWatch = std::make_unique<TX11Watch>();
  const TX11WindowInfo info = FWatch->Query(FOptions.ForeignWindow);
  if (!info.Exists) {
    ReportPlayerMessage(TMessageSurface::msNoWindow, kAppTitle,
                        "there is no X11 window " + std::to_string(FOptions.ForeignWindow));
    return false;
  }
  FForeignW = info.Width;
  FForeignH = info.Height;
  FWindow = TakeForeignWindow(FOptions.ForeignWindow);
  return true;
}

void TfmStndAlneScr::WatchForeignWindow() {
  const uint32_t now = GetTickCount();
  if (static_cast<uint32_t>(now - FLastWatchTick) < 250) return;
  FLastWatchTick = now;
  const TX11WindowInfo info = FWatch->Query(FOptions.ForeignWindow);
  if (!info.Exists) {
    Close();  // the window we drew into is gone
    return;
  }
  if (info.Width == FForeignW && info.Height == FForeignH) return;
  // SDL keeps the size it saw when it took the window; take it again to learn the new one.
  FForeignW = info.Width;
  FForeignH = info.Height;
  FPresenter.reset();
  SDL_DestroyWindow(FWindow);
  FWindow = TakeForeignWindow(FOptions.ForeignWindow);
  if (!FWindow) {
    Close();
    return;
  }
  FPresenter = std::make_unique<TPresenter>(FWindow);
  FPresenter->SetAlwaysFullPush(true);
}

void TfmStndAlneScr::Show() {
  try {
    FormShow();
  } catch (const std::exception& e) {
    FLoadError = e.what();
  }
  if (!FOptions.Foreign) SDL_ShowWindow(FWindow);
  if (!FIdleInstalled) PaintStill();
  // The reason is drawn in the window, which input closes as a screensaver's; stderr hears
  // it, and a program window also shows it in a box.
  if (!FLoadError.empty()) ReportPlayerMessage(MessageSurface(), kAppTitle, FLoadError);
}

TMessageSurface TfmStndAlneScr::MessageSurface() const {
  if (FOptions.WindowedMode) return TMessageSurface::msProgramWindow;
  return FOptions.Foreign ? TMessageSurface::msForeignWindow : TMessageSurface::msFullScreen;
}

void TfmStndAlneScr::PaintStill() {
  if (FLoadError.empty()) {
    FPresenter->Clear();
    return;
  }
  FMessagePicture.SetSize(FPresenter->Width(), FPresenter->Height());
  DrawMessagePicture(FMessagePicture, "This screensaver cannot play", FLoadError);
  FPresenter->Copy(FMessagePicture, 0, 0);
}

void TfmStndAlneScr::FormShow() {
  FInput = TScrInput(FOptions.WindowedMode || FOptions.Foreign);
  FSoundOutput = CreateSoundOutput();
  // Full screen turns black at once, before the bundle is ready.
  if (FullScreen()) {
    SDL_ShowWindow(FWindow);
    FPresenter->Clear();
    ShowHeads();
    FKeyboard.Hold(FWindow);
  }
  const int speed = TakeLoad();
  FSoundOutput->SetVolume(FBundle.SoundVol);
  FSoundOutput->SetMusicVolume(FBundle.MusicVol);
  // The loader has fitted the project and started the engine, unless the window must be
  // sized to the picture first.
  const bool started = FWaveGenerator != nullptr;
  if (!started) {
    FWaveGenerator = CreateEngineLink();
    FitProjectToWindow();
  }
  // A music file that cannot be played leaves the show silent.
  if (FMusic) FSoundOutput->PlayMusic(FBundle.MusicFile);
  FMasterSpeed = speed;
  if (!started) {
    FProject->SetMasterSpeed(speed);
    FWaveGenerator->Start(*FProject, FShowClock, FClockPosition, FProject->Weather().HasWeather());
    FWaterOnly = FWaveGenerator->WaterRows(FWaterRows);
  }
  FInput.ResetMouse();
  FIdleInstalled = true;  // from here on the loop draws frames
  if (FullScreen()) {
    // Above every other window, without a cursor; the close shows the cursor again.
    SDL_RaiseWindow(FWindow);
    SDL_ShowCursor(SDL_DISABLE);
    FCursorHidden = true;
  }
  if (FSound) {
    InitSoundEffects();
    CheckSoundEffects();  // looping effects start with the show, not a frame later
    if (FClosed) return;  // its event pass closed the window: the project is gone
  }
  if (!FOptions.Foreign && !FProject->Title.empty()) {
    const std::string title = AnsiToUtf8(FProject->Title);
    SDL_SetWindowTitle(FWindow, title.c_str());
    for (THead& h : FHeads) SDL_SetWindowTitle(h.Window, title.c_str());
  }
}

void TfmStndAlneScr::HandTargetToLoader() {
  // A program build's window is sized to the picture first: it fits and starts the engine
  // itself once the picture is known.
  if (FOptions.WindowedMode) {
    FLoader.NoTarget();
    return;
  }
  if (FOptions.Foreign) {
    FLoader.SetTarget(FForeignW, FForeignH);
    return;
  }
  SDL_DisplayMode dm{};
  SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(FWindow)), &dm);
  FLoader.SetTarget(FMonitors.size() > 1 ? FMonitors[0].W : dm.w, FMonitors.size() > 1 ? FMonitors[0].H : dm.h);
}

int TfmStndAlneScr::TakeLoad() {
  TShowLoader::TResult r;
  std::exception_ptr error;
  try {
    FLoader.Join(r);
  } catch (...) {
    error = std::current_exception();
  }
  // Whatever was made is the window's now, for its close sequence, even when the load
  // failed half way.
  FProject = std::move(r.Project);
  FBundle = std::move(r.Bundle);
  FWaveGenerator = std::move(r.Engine);
  FWaterRows = std::move(r.WaterRows);
  FWaterOnly = r.WaterOnly;
  if (error) std::rethrow_exception(error);
  const TScrSettings& s = r.Settings;
  FStretch = s.Stretch;
  FProportional = s.Proportional;
  FSound = s.Sound;
  FMusic = s.Music;
  FShowClock = s.ShowClock;  // the loader keeps a program build's clock off
  FClockPosition = s.ClockPos;
  return s.Speed;
}

void TfmStndAlneScr::FitProjectToWindow() {
  const int picW = FProject->Image().Width(), picH = FProject->Image().Height();
  int clientW = picW, clientH = picH;
  if (FOptions.WindowedMode) {
    // The client area takes the picture's size, centred on the screen; a picture larger
    // than the usable area (less panels and the window's frame) gets the largest window of
    // its aspect that fits, instead of one that reaches off the screen.
    SDL_DisplayMode dm{};
    SDL_GetDesktopDisplayMode(0, &dm);
    SDL_Rect area{0, 0, dm.w, dm.h};
    SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(FWindow)), &area);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const TWindowFit fit = FitWindowToArea(area.x, area.y, area.w, area.h, left + right, top + bottom, picW, picH);
    TFrameOffset pos = CentredWindowPos(dm.w, dm.h, picW, picH);
    if (fit.Shrunk) {
      clientW = fit.W;
      clientH = fit.H;
      pos = TFrameOffset{fit.X + left, fit.Y + top};
    }
    if (clientW > 0 && clientH > 0) SDL_SetWindowSize(FWindow, clientW, clientH);
    SDL_SetWindowPosition(FWindow, pos.X, pos.Y);
    SDL_ShowWindow(FWindow);
    FPresenter->Invalidate();
  } else if (FOptions.Foreign) {
    clientW = FForeignW;
    clientH = FForeignH;
  } else {
    SDL_DisplayMode dm{};
    SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(FWindow), &dm);
    clientW = FMonitors.size() > 1 ? FMonitors[0].W : dm.w;
    clientH = FMonitors.size() > 1 ? FMonitors[0].H : dm.h;
  }
  // Fitted once here, so that a full-screen frame is copied without scaling.
  if (FStretch && clientW > 0 && clientH > 0 && (clientW != picW || clientH != picH))
    ResizeProject(FProportional, *FProject, clientW, clientH);
}

void TfmStndAlneScr::FormResize(int, int) {
  // The stretch target is the window surface itself, which follows the client size.
  if (FPresenter) FPresenter->Invalidate();
}

void TfmStndAlneScr::Close() {
  // Linux has no screensaver password service to ask (locking the screen belongs to the
  // desktop's locker), so every close request is allowed.
  if (!FClosed) FormClose();
}

void TfmStndAlneScr::FormClose() {
  // From here on a frame under way touches nothing: the engine, the project and the sound
  // output go below, and the close may have come from inside a frame.
  FClosed = true;
  // An error in a step ends the sequence; the window closes regardless.
  try {
    FInput.SetClosing();
    FKeyboard.Release();
    if (FSoundOutput && FSoundOutput->MusicOpen()) {
      FSoundOutput->StopMusic();
      FSoundOutput->CloseMusic();
    }
    FIdleInstalled = false;
    // The project file and the sounds go with the run's folder (FormDestroy), which
    // deletes exactly the files this run wrote: never a path taken from the project.
    // The engine borrows from the project: it goes first. The object threads stop here.
    FWaveGenerator.reset();
    FProject.reset();
    if (FCursorHidden) {
      SDL_ShowCursor(SDL_ENABLE);
      FCursorHidden = false;
    }
    if (FSoundOutput) {
      FSoundOutput->Stop();
      FSoundOutput.reset();
    }
  } catch (...) {
  }
}

void TfmStndAlneScr::FormDestroy() {
  if (!ClearBundleFiles(FBundle))
    std::fprintf(stderr, "%s: the temporary folder could not be removed\n", kAppTitle);
}

void TfmStndAlneScr::HandlePendingEvents() {
  if (StopRequested()) {
    Close();
    return;
  }
  // Continued after a stop: the next frame follows on at once and the animation takes a
  // short step, not the whole pause.
  if (TakeResumed() && FIdleInstalled) {
    FWaveGenerator->ResumeAfterPause();
    LastFrameTick = GetTickCount();
  }
  if (FullScreen() && !FClosed) FKeyboard.Keep();
  SDL_Event e;
  while (!FClosed && SDL_PollEvent(&e)) HandleEvent(e);
  // SDL hears nothing of a foreign window's size or end: ask the X server now and then.
  if (FWatch && !FClosed) WatchForeignWindow();
}

void TfmStndAlneScr::WaitForEvent() {
  // Nothing to draw: wait for the next event, looking at the stop flag now and then.
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
  if (FullScreen() && !FClosed) FKeyboard.Keep();
  // A show that failed keeps its window black through exposes.
  if (!FIdleInstalled && !FClosed && FPresenter->NeedsRepaint()) PaintStill();
}

void TfmStndAlneScr::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Close();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FormResize(e.window.data1, e.window.data2);
      else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && FPresenter) {
        FPresenter->Invalidate();
        for (THead& h : FHeads) h.Presenter->Invalidate();
      }
      else if (e.window.event == SDL_WINDOWEVENT_CLOSE) Close();
      break;
    case SDL_KEYDOWN:
      if (FInput.KeyDown()) Close();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (FInput.MouseDown()) Close();
      break;
    case SDL_MOUSEMOTION:
      if (FInput.MouseMove(e.motion.x, e.motion.y)) Close();
      break;
    default:
      if (FSoundOutput) FSoundOutput->HandleEvent(e);
      break;
  }
}

bool TfmStndAlneScr::AppIdle() {
  if (FClosed) return false;
  try {
    const uint64_t t0 = FStats ? NowNs() : 0;
    FWaveGenerator->RenderNext();
    const uint64_t t1 = FStats ? NowNs() : 0;
    CheckSoundEffects();
    if (FClosed) return false;  // the scheduler's message pass may have closed the window
    DrawFrame();
    if (FStats) {
      FRenderNs += t1 - t0;
      FDrawNs += NowNs() - t1;
    }
  } catch (...) {
    return false;  // the frame is dropped; the next event resumes the loop
  }
  ++FFrames;
  return true;
}

void TfmStndAlneScr::PaceFrame() {
  const uint32_t wait = FrameSleepMs(GetTickCount(), LastFrameTick);
  if (wait > 0) SleepMs(wait);
  LastFrameTick = GetTickCount();
}

void TfmStndAlneScr::DrawFrame() {
  const TBitmap32& frame = FWaveGenerator->RenderResult();
  const std::vector<TRowSpan>* changed = FWaterOnly ? &FWaterRows : nullptr;
  if (FOptions.WindowedMode) {
    FPresenter->Stretch(frame, changed);
    return;
  }
  const int w = FPresenter->Width(), h = FPresenter->Height();
  if (FOptions.Foreign && FStretch && !FProportional && (w != frame.Width() || h != frame.Height())) {
    // The foreign window changed size after the picture was fitted: keep filling it.
    FPresenter->Stretch(frame);
    return;
  }
  const TFrameOffset o = FrameOffset(FStretch, FProportional, w, h, frame.Width(), frame.Height());
  // Dry land never changes once shown: only the water rows are copied and pushed.
  FPresenter->Copy(frame, o.X, o.Y, changed);
  DrawHeads(frame, changed);
}

void TfmStndAlneScr::InitSoundEffects() {
  FSoundCtr.InitSoundEffects(FProject->SoundEffect, FProject->SoundEffectCount(), *FSoundOutput);
}

void TfmStndAlneScr::CheckSoundEffects() {
  // After each effect it starts, the scheduler lets the pending events in; they may close
  // the window, and then it stops at once.
  if (FSoundOutput) FSoundCtr.CheckSoundEffects(*FSoundOutput, [this] {
    HandlePendingEvents();
    return !FClosed;
  });
}

void TfmStndAlneScr::ReportStats(uint32_t started) const {
  const double secs = static_cast<uint32_t>(GetTickCount() - started) / 1000.0;
  const double n = FFrames > 0 ? static_cast<double>(FFrames) : 1.0;
  std::fprintf(stderr, "lumivale: frames=%llu seconds=%.2f fps=%.2f render_ms=%.2f draw_ms=%.2f speed=%d\n",
               static_cast<unsigned long long>(FFrames), secs, secs > 0 ? FFrames / secs : 0.0,
               FRenderNs / n / 1e6, FDrawNs / n / 1e6, static_cast<int>(FMasterSpeed));
}

}  // namespace lumi
