#pragma once
// TfmStndAlneScr: the one window of the play mode. Run() reads as the window's life:
// create (full screen, a normal window or a foreign X11 window), show (load the bundle,
// read the settings, size the window, fit the project, start music, engine and sound
// effects), then the loop {pending events, one frame, the rest of the frame period} until
// the window closes, and destroy (the temporary folder goes).
//
// Everything runs on the GUI thread except the show's loading (forms/uShowLoader.h): the
// bundle, the project, the settings and the engine's start run on a thread of their own
// from the start of Run until show takes them, while the window is created. Input, SDL's quit and window-close events and
// SIGTERM/SIGINT/SIGHUP all end the loop through the one close sequence, which undoes what
// show changed and deletes the project and sound files. A close can come from inside a
// frame (the sound scheduler lets events through): the frame then stops touching what the
// close destroyed.
//
// Three kinds of target: full screen (a screensaver: SDL_WINDOW_FULLSCREEN_DESKTOP, or one
// borderless window per monitor when there are several, each showing the one frame; cursor
// hidden, any input closes), a normal resizable window (a program build: sized to the
// picture and centred, or fitted inside the usable area when the picture is larger; input
// ignored) and a foreign X11 window (xscreensaver: no input, no cursor changes, the frame
// follows the window's size, only a signal ends it).
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/uPlayerParts.h"
#include "forms/uScrInput.h"
#include "forms/uScrSettings.h"
#include "forms/uShowLoader.h"
#include "platform/uKeyboardHold.h"
#include "platform/uMessageBox.h"
#include "platform/uMonitors.h"
#include "sound/uSoundOutput.h"
#include "sound/uSoundScheduler.h"

namespace lumi {

class TProject;
class TPresenter;
class TX11Watch;

struct TPlayerOptions {
  std::string ProgramPath;     // the running program's file (settings file, temp folder)
  std::string BundleSource;    // the file whose bundle is played
  bool WindowedMode = false;
  bool Foreign = false;        // play into ForeignWindow (xscreensaver)
  uint64_t ForeignWindow = 0;
  // Playback options from the command line: they beat the settings file for this run.
  TScrOverrides Overrides;
};

class TfmStndAlneScr {
public:
  explicit TfmStndAlneScr(TPlayerOptions options);
  ~TfmStndAlneScr();
  TfmStndAlneScr(const TfmStndAlneScr&) = delete;
  TfmStndAlneScr& operator=(const TfmStndAlneScr&) = delete;

  // Create, show, the message loop until the window closes, destroy. Answers the exit code.
  int Run();

  // Frames drawn so far (LUMI_STATS).
  uint64_t FramesDrawn() const { return FFrames; }

private:
  // Create: SDL and the target window; false (after telling the user) when there is none.
  bool FormCreate();
  SDL_Window* CreateOwnWindow();
  std::string ProgramName() const;  // the program file's name without its extension
  // The windows on the monitors after the first (full screen on several monitors).
  void ShowHeads();
  void DrawHeads(const TBitmap32& frame, const std::vector<TRowSpan>* changed);
  bool TakeForeignTarget();
  // Show: FormShow, whose failure leaves a black window with the reason drawn on it,
  // which input still closes.
  void Show();
  void FormShow();
  // The window of a show that failed: black, with the reason drawn on it.
  void PaintStill();
  TMessageSurface MessageSurface() const;
  // The loader's fit target: the client size of a full screen or a foreign window.
  void HandTargetToLoader();
  // Takes over what the loader made (project, bundle, settings, engine when started);
  // answers the speed. Rethrows the loader's error.
  int TakeLoad();
  void FitProjectToWindow();
  void FormResize(int w, int h);
  // Close: allowed at once, runs the close sequence once.
  void Close();
  void FormClose();
  void FormDestroy();

  // The loop's steps.
  void HandlePendingEvents();
  void HandleEvent(const SDL_Event& e);
  void WatchForeignWindow();
  bool AppIdle();  // one frame; false when none was drawn (closed, or its work raised)
  void DrawFrame();
  void PaceFrame();  // sleeps the rest of the frame period
  void WaitForEvent();
  void InitSoundEffects();
  void CheckSoundEffects();
  void ReportStats(uint32_t started) const;
  bool FullScreen() const { return !FOptions.WindowedMode && !FOptions.Foreign; }

  TPlayerOptions FOptions;
  std::string FLoadError;     // why the show failed (drawn in the window), or empty
  TBitmap32 FMessagePicture;
  SDL_Window* FWindow = nullptr;
  std::unique_ptr<TPresenter> FPresenter;
  std::vector<TMonitor> FMonitors;  // full screen: every monitor, the primary first
  struct THead {
    SDL_Window* Window;
    std::unique_ptr<TPresenter> Presenter;
  };
  std::vector<THead> FHeads;        // full screen: the windows on FMonitors[1..]
  TScrInput FInput;
  TKeyboardHold FKeyboard;  // full screen: any key must reach us
  bool FIdleInstalled = false;   // frames are drawn (from show to close)
  bool FClosed = false;          // the close sequence began: the loop ends, frames stop
  bool FCursorHidden = false;
  bool FSdlStarted = false;

  bool FStretch = true;
  bool FProportional = false;
  bool FSound = true;
  std::unique_ptr<TEngineLink> FWaveGenerator;
  std::unique_ptr<TProject> FProject;
  TBundleFiles FBundle;          // FTempPath, FResfile, FFilename, music and volumes
  TSoundScheduler FSoundCtr;     // the effects' timers
  std::unique_ptr<TSoundOutput> FSoundOutput;  // effects and music, from show to close
  bool FMusic = false;
  bool FShowClock = false;
  int FClockPosition = 1;

  std::unique_ptr<TX11Watch> FWatch;  // foreign window only
  uint32_t FLastWatchTick = 0;
  int FForeignW = 0, FForeignH = 0;

  // Rows of the frame that can change (the water), when nothing else is drawn over it.
  std::vector<TRowSpan> FWaterRows;
  bool FWaterOnly = false;

  uint32_t LastFrameTick = 0;
  uint64_t FFrames = 0;
  bool FStats = false;  // LUMI_STATS: count frames and time their two halves
  int32_t FMasterSpeed = 100;  // as read from the settings (LUMI_STATS reports it)
  uint64_t FRenderNs = 0, FDrawNs = 0;

  // Last, so that it goes first: a load still under way is waited for and cleaned up.
  TShowLoader FLoader;
};

}  // namespace lumi
