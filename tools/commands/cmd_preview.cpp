// lumivale-studio preview: plays a scene in a program window while it is written, and
// plays it again, within a moment, whenever a file it depends on changes (tools/
// uSceneReload.h). A scene with a mistake keeps the last good one playing with the error
// drawn over it.
//
// The scene plays on the same virtual clock as `render`: frame n is at n x 32 ms with the
// generator seeded from --seed when the scene (re)starts and the objects stepped on this
// thread, and the loop paces the frames to real time. So the frame `s` saves is the PNG
// frame n of `render --frame-ms 32` of the same scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "core/uPngWrite.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uAnimEngine.h"
#include "player/uPlayTarget.h"
#include "platform/uDisplayCheck.h"
#include "objects/uAnimObjects.h"
#include "objects/uTextObject.h"
#include "project/uWaveParams.h"
#include "project/uZQProject.h"
#include "sound/uSoundOutput.h"
#include "sound/uSoundScheduler.h"
#include "tools/uPreviewPicture.h"
#include "tools/uSceneReload.h"
#include "tools/uToolCommands.h"

namespace lumi::tool {
namespace {

struct TPreviewArgs {
  std::string Input;
  int32_t Speed = 100;
  bool Clock = false, Sound = false;
  uint32_t Seed = 1;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("INPUT", Input)
        .Flag("--sound", Sound)
        .Help("play the scene's sound effects (they draw from the random\n"
              "generator, so rain and snow then fall otherwise than in render)")
        .Number("--speed", "PERCENT", Speed, kMinSpeed, kMaxSpeed)
        .Help("master speed at the start, 100 = normal (default 100)")
        .Flag("--clock", Clock)
        .Help("show the clock from the start")
        .Number("--seed", "S", Seed, 0u, UINT32_MAX)
        .Help("seed of the random generator (default 1)");
    return options;
  }
};

const std::string kUsage = TPreviewArgs().Options().Usage(
    "preview",
    "Plays INPUT, a scene description (.ini), a project file or a built screensaver, in a\n"
    "window, and plays it again as soon as a file it depends on changes: the scene, its\n"
    "picture, its mask, the pictures and sounds it names. A scene with a mistake keeps the\n"
    "last good one playing, with the mistake (section, key, reason) drawn over it; warnings\n"
    "show the same way. Input does not end it (it is not a screensaver).\n"
    "\n"
    "Keys: Space pause / play   m the mask (water tinted by area, land dimmed)\n"
    "      c the clock          + / - master speed one step up / down\n"
    "      s save the frame as a PNG beside INPUT (its name and frame on stdout)\n"
    "      q or Escape  end\n"
    "\n"
    "The frames come from the virtual clock of 'render': frame n (n x 32 ms) of the\n"
    "preview is frame n of 'render INPUT --frame-ms 32 --seed S' of the same scene.\n");

constexpr uint32_t kFrameMs = 32;

// One playing scene: the project and the engine that borrows it.
struct TPlaying {
  std::unique_ptr<TProject> Project;
  std::unique_ptr<TAnimEngine> Engine;
  ~TPlaying() { Stop(); }
  void Stop() {
    if (Engine) Engine->RenderStop();
    Engine.reset();  // before the project it borrows
    Project.reset();
  }
};

class TPreview {
public:
  TPreview(std::string input, int32_t speed, bool clock, uint32_t seed, bool sound)
      : FInput(std::move(input)), FReloader(FInput), FSpeed(speed), FClock(clock), FSeed(seed), FSound(sound) {}

  int Run() {
    if (std::string problem = DisplayProblem(); !problem.empty()) return Fail(problem);
    FTarget = MakePlayTarget(TTargetKind::tkWindow);
    if (std::string problem = FTarget->Create("lumivale-studio preview"); !problem.empty()) return Fail(problem);
    if (FReloader.Load() == TReload::rlLoaded) Take(FReloader.TakeProject());
    else Report();
    Show();
    auto next = std::chrono::steady_clock::now();
    while (!FQuit) {
      TTargetEvent e;
      while (!FQuit && FTarget->PollEvent(e)) Handle(e);
      if (FQuit) break;
      if (const TReload r = FReloader.Poll(0); r != TReload::rlNone) {
        if (r == TReload::rlLoaded) Take(FReloader.TakeProject());
        Report();
        Show();
      }
      if (!FPaused && FPlay.Engine) NextFrame();
      Present();
      next += std::chrono::milliseconds(kFrameMs);
      const auto now = std::chrono::steady_clock::now();
      // A machine that falls behind plays slower instead of hurrying to catch up.
      if (next < now) next = now;
      std::this_thread::sleep_until(next);
    }
    FSoundOut.reset();
    FPlay.Stop();
    return 0;
  }

private:
  // A newly loaded project replaces the playing one and starts from frame 0.
  void Take(std::unique_ptr<TProject> project) {
    FPlay.Stop();
    FPlay.Project = std::move(project);
    Restart();
  }

  void Restart() {
    if (!FPlay.Project) return;
    if (FPlay.Engine) FPlay.Engine->RenderStop();
    FPlay.Engine.reset();
    SetRandomizeOverride(FSeed);
    RandSeed(FSeed);
    FFrame = 0;
    SetFakeTick(0);
    FPlay.Project->SetMasterSpeed(FSpeed);
    // The objects step on this thread, on the virtual clock, as in `render`.
    FPlay.Project->Objects().SetThreaded(false);
    FPlay.Engine = std::make_unique<TAnimEngine>();
    FPlay.Engine->UseTimer = true;
    // The clock is laid over in Present, so that `c` shows or hides it without a restart.
    FPlay.Engine->Start(*FPlay.Project, {false, cpTopRight, true});
    // Frame 0 is the bare picture: a scene (re)started while paused shows its first waves.
    NextFrame();
    StartSound();
  }

  // The effects start again with the scene (and after a pause), as at a screensaver's show.
  void StartSound() {
    FSoundOut.reset();
    if (!FSound || !FPlay.Project || FPaused) return;
    FSoundOut = CreateSoundOutput();
    FSoundScheduler = TSoundScheduler();
    FSoundScheduler.InitSoundEffects(FPlay.Project->SoundEffect, FPlay.Project->SoundEffectCount(), *FSoundOut);
    FSoundScheduler.CheckSoundEffects(*FSoundOut);
  }

  void NextFrame() {
    const uint32_t from = FFrame * kFrameMs;
    for (uint32_t s = 1; s <= kFrameMs / 5; ++s) {
      SetFakeTick(from + 5 * s);
      FPlay.Project->Objects().Step();
    }
    ++FFrame;
    SetFakeTick(FFrame * kFrameMs);
    try {
      FPlay.Engine->RenderNext();
      if (FSoundOut) FSoundScheduler.CheckSoundEffects(*FSoundOut);
    } catch (const ELumiError& e) {
      // A frame whose work failed is dropped, as in the player.
      Warn(e.what());
    }
  }

  // The window follows the picture's size and the title the scene, speed and state.
  void Show() {
    const TBitmap32* pic = FPlay.Engine ? &FPlay.Engine->GetRenderResult() : nullptr;
    const int w = pic ? pic->Width() : 640, h = pic ? pic->Height() : 360;
    const std::string title = Title();
    if (w != FShownW || h != FShownH) {
      FTarget->StartPlay({title, w, h, true, false});
      FShownW = w;
      FShownH = h;
    }
    FTarget->SetTitle(title);
  }

  std::string Title() const {
    std::string name = ExtractFileName(FInput);
    if (FPlay.Project && !FPlay.Project->Title.empty()) name = AnsiToUtf8(FPlay.Project->Title) + " (" + name + ")";
    std::string t = name + " - speed " + std::to_string(FSpeed) + " %";
    if (FPaused) t += " - paused";
    if (!FReloader.Error().empty()) t += " - error";
    return t + " - lumivale-studio preview";
  }

  void Report() {
    if (!FReloader.Error().empty()) {
      Warn(FReloader.Error());
    } else {
      for (const std::string& w : FReloader.Warnings())
        Warn("warning: " + w);
      Warn("playing " + FInput);
    }
  }

  void Present() {
    const std::string& error = FReloader.Error();
    const std::vector<std::string>& warnings = FReloader.Warnings();
    if (!FPlay.Engine) {
      FShown.SetSize(FShownW, FShownH);
      FShown.Clear(0xFF000000u);
      DrawNotice(FShown, {error}, true);
      FTarget->Present(FShown, nullptr);
      return;
    }
    const TBitmap32& frame = FPlay.Engine->GetRenderResult();
    if (!FMask && !FClock && error.empty() && warnings.empty()) {
      FTarget->Present(frame, nullptr);
      return;
    }
    FShown.Assign(frame);
    if (FMask) DrawMaskView(FShown, FPlay.Project->Mask());
    DrawClock(FShown);
    if (!error.empty()) DrawNotice(FShown, {error}, true, CaptionRects());
    else DrawNotice(FShown, warnings, false, CaptionRects());
    FTarget->Present(FShown, nullptr);
  }

  // The clock the engine draws with --clock, in the top right corner, an eighth of the
  // frame's width on each side.
  void DrawClock(TBitmap32& frame) {
    if (!FClock || frame.Empty()) return;
    const int side = std::max(1, (frame.Width() + 4) / 8);
    if (FClockFace.Width() != side) {
      FClockFace.SetColor(0xFFFFFF);
      FClockFace.SetTransparency(180);
      FClockFace.SetPosition(cpTopRight);
      FClockFace.Init(side, side);
    }
    FClockFace.DrawOnto(frame);
  }

  // Where the scene's captions are drawn now, as the object overlay places them: the
  // notice keeps off them.
  std::vector<TRect> CaptionRects() const {
    std::vector<TRect> rects;
    if (!FPlay.Project) return rects;
    TAnimObjects& objects = FPlay.Project->Objects();
    for (int32_t i = 0; i < objects.Count(); ++i) {
      const TAnimObject& o = *objects.Objects(i);
      if (dynamic_cast<const TTextObject*>(&o) == nullptr || !o.Visible()) continue;
      const int32_t L = o.IntLeft(), T = o.IntTop();
      const double sw = o.Scaled() ? o.WidthScale() * o.WidthSize() / 100.0 : 1.0;
      const double sh = o.Scaled() ? o.HeightScale() * o.HeightSize() / 100.0 : 1.0;
      rects.push_back({L, T, L + static_cast<int32_t>(o.ObjWidth() * sw + 0.5),
                       T + static_cast<int32_t>(o.ObjHeight() * sh + 0.5)});
    }
    return rects;
  }

  // "scene.ini" -> "scene-00123.png" beside it.
  void SaveFrame() {
    if (!FPlay.Engine) return;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%05u.png", FFrame);
    const std::string name = ChangeFileExt(FInput, "") + suffix;
    try {
      const TBitmap32* frame = &FPlay.Engine->GetRenderResult();
      TBitmap32 withClock;
      if (FClock) {
        withClock.Assign(*frame);
        DrawClock(withClock);
        frame = &withClock;
      }
      SavePngRGB(*frame, name);
      std::printf("%s frame %u (%.3f s)\n", name.c_str(), FFrame, FFrame * kFrameMs / 1000.0);
      std::fflush(stdout);
    } catch (const ELumiError& e) {
      Warn(e.what());
    }
  }

  // One step of the speed table up or down from the nearest entry.
  void StepSpeed(int dir) {
    const auto& t = SpeedTable;
    size_t i = 0;
    for (size_t k = 0; k < t.size(); ++k)
      if (std::abs(t[k] - FSpeed) < std::abs(t[i] - FSpeed)) i = k;
    if (dir > 0 && t[i] <= FSpeed && i + 1 < t.size()) ++i;
    else if (dir < 0 && t[i] >= FSpeed && i > 0) --i;
    FSpeed = t[i];
    if (FPlay.Engine) {
      FPlay.Project->SetMasterSpeed(FSpeed);
      FPlay.Engine->SetMasterSpeed(FSpeed);
    }
  }

  void Handle(const TTargetEvent& e) {
    if (e.Kind == TTargetEventKind::evQuit) {
      FQuit = true;
      return;
    }
    if (e.Kind != TTargetEventKind::evKey) return;
    switch (e.Key) {
      case 'q':
      case kKeyEscape: FQuit = true; return;
      case ' ':
        FPaused = !FPaused;
        StartSound();
        break;
      case 'm': FMask = !FMask; break;
      case 'c': FClock = !FClock; break;
      case '+':
      case '=': StepSpeed(1); break;
      case '-': StepSpeed(-1); break;
      case 's': SaveFrame(); break;
      default: return;
    }
    Show();
  }

  std::string FInput;
  TSceneReloader FReloader;
  int32_t FSpeed;
  bool FClock;
  TClock FClockFace;
  uint32_t FSeed;
  std::unique_ptr<TPlayTarget> FTarget;  // first in, last out: SDL ends with it
  TPlaying FPlay;
  bool FSound;
  std::unique_ptr<TSoundOutput> FSoundOut;  // after the target: it goes before SDL ends
  TSoundScheduler FSoundScheduler;
  TBitmap32 FShown;
  int FShownW = 0, FShownH = 0;
  uint32_t FFrame = 0;
  bool FPaused = false, FMask = false, FQuit = false;
};

int Run(const TCommand& self, const TArgs& args) {
  TPreviewArgs a;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  const std::string& input = a.Input;
  const int32_t speed = a.Speed;
  const bool clock = a.Clock, sound = a.Sound;
  const uint32_t seed = a.Seed;
  if (!FileExists(input)) return Fail(input + ": no such file");
  try {
    TPreview preview(input, speed, clock, seed, sound);
    return preview.Run();
  } catch (const ELumiError& e) {
    return Fail(e.what());
  }
}

const TCommandRegistrar kRegistrar({"preview", "play a scene in a window, again whenever its files change", kUsage,
                                    Run});

}  // namespace
}  // namespace lumi::tool
