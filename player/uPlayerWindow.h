#pragma once
// TPlayerWindow: the one window of the play mode. Run() reads as the window's life, the
// same for every target (player/uPlayTarget.h: full screen, a program window, a foreign
// X11 window, memory):
//   create   the target's window(s), hidden, while the loader reads the bundle
//   show     the loader fits the project to the target and starts the engine; music,
//            sound effects; the target shows the first frames
//   loop     {pending events, one frame, the rest of the frame period} until the close
//   close    undoes what show changed; destroy: the run's temporary folder goes
//
// Everything runs on the GUI thread except the show's loading (player/uShowLoader.h): the
// bundle, the project, the settings and the engine's start run on a thread of their own
// from the start of Run until show takes them, while the window is created. Input (where
// the target lets it count), a quit or window-close event, the target's end and
// SIGTERM/SIGINT/SIGHUP all end the loop through the one close sequence, which undoes what
// show changed and deletes the project and sound files. Events are handled only at the top
// of each pass of the loop, never from inside a frame, so a frame runs from the engine to
// the present without anything closing under it. A frame that fails is dropped and its
// reason told once on stderr. A show that fails leaves the window black with the reason
// drawn on it, which input closes as usual. The destructor takes the window down in one
// written order: the loader, the engine, the project, the sound output, the target.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/uPlayTarget.h"
#include "player/uBundleFiles.h"
#include "player/uScrInput.h"
#include "config/uScrSettings.h"
#include "player/uShowLoader.h"
#include "sound/uSoundOutput.h"
#include "sound/uSoundScheduler.h"

namespace lumi {

class TAnimEngine;
class TProject;
class TVirtualClock;

struct TPlayerOptions {
  std::string ProgramPath;     // the running program's file (settings file, temp folder)
  std::string BundleSource;    // the file whose bundle is played
  bool WindowedMode = false;   // a program build: never a clock
  // Playback options from the command line: they beat the settings file for this run.
  TScrOverrides Overrides;
  // More than 0: frames on a virtual clock of this many milliseconds a frame, objects
  // stepped on this thread, no sleeping (engine/uVirtualClock.h): the frames are then
  // those the tool's render makes with the same seed and clock time.
  uint32_t VirtualFrameMs = 0;
  // The objects step on this thread before each frame, on the real clock, instead of on
  // threads of their own that each wake once a frame (the wallpaper: fewer wake-ups).
  bool StepObjectsHere = false;
};

class TPlayerWindow {
public:
  TPlayerWindow(TPlayerOptions options, std::unique_ptr<TPlayTarget> target);
  ~TPlayerWindow();
  TPlayerWindow(const TPlayerWindow&) = delete;
  TPlayerWindow& operator=(const TPlayerWindow&) = delete;

  // Create, show, the message loop until the window closes, destroy. Answers the exit code.
  int Run();

  // Frames drawn so far (LUMI_STATS).
  uint64_t FramesDrawn() const { return FFrames; }

private:
  // Create: the target's window(s); false (after telling the user) when there is none.
  bool FormCreate();
  std::string ProgramName() const;  // the program file's name without its extension
  // Show: FormShow, whose failure leaves a black window with the reason drawn on it,
  // which input still closes.
  void Show();
  void FormShow();
  // The window of a show that failed: black, with the reason drawn on it.
  void PaintStill();
  // Takes over what the loader made (project, bundle, settings, engine); answers the
  // speed. Rethrows the loader's error.
  int TakeLoad();
  // The settings of the scene taken over; answers the speed.
  int TakeSettings(const TScrSettings& s);
  // The scene taken over starts: its music, its place in the target, its sound effects.
  void StartScene();
  // The wallpaper's commands: hold the scene still (the last frame stays, the objects
  // hold, sound stops) or play it on; play another scene in place of this one, which
  // stays on screen until the next is loaded (and plays on if that fails).
  void Pause(bool on);
  void HoldObjects(bool on);
  void StopSound();
  void Replace(const std::string& command);
  // Close: allowed at once, runs the close sequence once.
  void Close();
  void FormClose();
  void FormDestroy();

  // The loop's steps.
  void HandlePendingEvents();
  void HandleEvent(const TTargetEvent& e);
  bool AppIdle();  // one frame; false when none was drawn (its work raised)
  void DrawFrame();
  void PaceFrame();  // sleeps the rest of the frame period
  void StepObjects();  // StepObjectsHere: the object steps due
  void WaitForEvent();
  void ReportFrameFault(const std::string& reason);
  void InitSoundEffects();
  void CheckSoundEffects();
  void ReportStats(uint32_t started) const;

  TPlayerOptions FOptions;
  std::unique_ptr<TPlayTarget> FTarget;
  std::string FLoadError;     // why the show failed (drawn in the window), or empty
  TBitmap32 FMessagePicture;
  TScrInput FInput;
  bool FPlaying = false;   // frames are drawn (from show to close)
  bool FClosed = false;          // the close sequence began: the loop ends, frames stop
  bool FPaused = false;          // no frames until resumed (the wallpaper's pause)

  bool FStretch = true;
  bool FProportional = false;
  bool FSound = true;
  std::unique_ptr<TAnimEngine> FEngine;
  std::unique_ptr<TProject> FProject;
  TBundleLoad FBundle;          // FTempPath, FResfile, FFilename, music and volumes
  TSoundScheduler FSoundScheduler;     // the effects' timers
  std::unique_ptr<TSoundOutput> FSoundOutput;  // effects and music, from show to close
  bool FMusic = false;
  bool FShowClock = false;
  int FClockPosition = 1;

  std::unique_ptr<TVirtualClock> FVirtualClock;
  uint64_t FNextFrameNs = 0;  // where the next frame starts on the period's grid
  int64_t FLastStepNs = -1;   // StepObjectsHere: the grid time of the last step; -1: none yet
  uint64_t FFrames = 0;
  bool FStats = false;  // LUMI_STATS: count frames and time their two halves
  int32_t FMasterSpeed = 100;  // as read from the settings (LUMI_STATS reports it)
  uint64_t FRenderNs = 0, FDrawNs = 0;
  uint64_t FFirstFrameNs = 0, FLastFrameNs = 0;  // LUMI_STATS: the rate is taken between them
  bool FFrameFaultTold = false;  // a failed frame's reason went to stderr

  // Bundle, project, settings and engine made off the GUI thread while the window is created.
  std::unique_ptr<TShowLoader> FLoader;
};

}  // namespace lumi
