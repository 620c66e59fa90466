// The wallpaper target: the scene behind the desktop, one desktop window per monitor
// (platform/uX11Desktop.h). The scene is fitted to the primary monitor and written
// straight into its window's image; every other monitor shows the same frame as a
// screen of its size would (stretched, fitted or centred as the settings say). Input
// is the desktop's: none reaches us. Monitors that come, go or change size while
// playing are followed, and the next frame is then presented whole. Commands from the
// control socket (stop, pause, resume, play) come out of PollEvent as events, each
// answered "ok" once queued; "status" is answered here. A monitor covered by a
// fullscreen or maximized window is not presented to; the scene pauses (evPause) while
// there is a reason to (player/uPauseReasons.h), and plays on (evResume) once none is
// left.
#include <SDL.h>

#include <poll.h>

#include <algorithm>
#include <deque>

#include "core/uMath.h"
#include "player/uFrameTiming.h"
#include "player/uPauseReasons.h"
#include "player/uWallpaperTarget.h"
#include "platform/uSessionWatch.h"
#include "platform/uX11Desktop.h"

namespace lumi {
namespace {

class TWallpaperTarget final : public TPlayTarget {
public:
  TWallpaperTarget(std::unique_ptr<TControlServer> control, bool rootPixmap)
      : FControl(std::move(control)), FRootPixmap(rootPixmap) {}

  std::string Create(const std::string& title) override {
    if (std::string e = FDesktop.Open(title, FRootPixmap); !e.empty()) return e;
    SetReason(prCovered, FDesktop.AllCovered());
    FSession = std::make_unique<TSessionWatch>();
    const TDesktopMonitor& primary = FDesktop.Window(0).Monitor();
    FFit = {primary.W, primary.H};
    return {};
  }
  TFitRule FitRule() const override {
    const TFitSize fit = FFit;
    return [fit](int, int) { return fit; };
  }
  // The desktop keeps what it shows until the first frame is ready: no black screen.
  void StartPlay(const TPlayInfo& info) override { FInfo = info; }
  bool InputEnds() const override { return false; }
  TMessageSurface MessageSurface() const override { return TMessageSurface::msForeignWindow; }

  bool PollEvent(TTargetEvent& e) override {
    e = TTargetEvent{};
    const TX11Desktop::TChanges changes = FDesktop.Dispatch();
    if (changes.Monitors) MonitorsChanged();
    if (changes.Coverage || changes.Monitors) SetReason(prCovered, FDesktop.AllCovered());
    if (FSession && FSession->TakeChange()) {
      SetReason(prLocked, FSession->Locked());
      SetReason(prOnBattery, FSession->OnBattery());
    }
    if (FControl) FControl->Serve([this](const std::string& c) { return Command(c); });
    if (!FCommands.empty()) {
      e = std::move(FCommands.front());
      FCommands.pop_front();
      return true;
    }
    // The sound output's events (a music's end) when sound plays; SDL's video is not ours.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
      SDL_Event raw;
      if (SDL_PollEvent(&raw)) {
        if (raw.type == SDL_QUIT) {
          e.Kind = TTargetEventKind::evQuit;
        } else {
          e.Kind = TTargetEventKind::evQueued;
          e.Type = raw.type;
          e.Code = raw.type >= SDL_USEREVENT ? raw.user.code : 0;
        }
        return true;
      }
    }
    return false;
  }
  // Wakes for the X server, a command or news of the session, nothing else (a signal
  // ends the wait too).
  bool WaitEvent(TTargetEvent& e, int timeoutMs) override {
    if (!FDesktop.Wait(0)) {
      pollfd p[3] = {{FDesktop.ConnectionFd(), POLLIN, 0},
                     {FControl ? FControl->Fd() : -1, POLLIN, 0},
                     {FSession ? FSession->Fd() : -1, POLLIN, 0}};
      poll(p, 3, timeoutMs);
    }
    return PollEvent(e);
  }

  TFrameBuffer FrameBuffer(int w, int h) override {
    TFrameBuffer b;
    if (FDesktop.Count() == 0) return b;
    TPresenter& p = FDesktop.Window(0).Presenter();
    const int pw = p.Width(), ph = p.Height();
    if (FInfo.Stretch && !FInfo.Proportional && (pw != w || ph != h)) return b;
    const TFrameOffset o = FrameOffset(FInfo.Stretch, FInfo.Proportional, pw, ph, w, h);
    b.Frame = p.View(o.X, o.Y, w, h, b.Kept);
    FLent = b.Frame ? b.Frame->Bits() : nullptr;
    return b;
  }

  void Present(const TBitmap32& frame, const std::vector<TRect>* changed) override {
    // Written into pixels that went with a monitor's change: dropped.
    if (FLent == nullptr && frame.IsView() && frame.Bits() == FGone) return;
    const std::vector<TRect>* rects = FWhole ? nullptr : changed;
    for (size_t i = 0; i < FDesktop.Count(); ++i) {
      TDesktopWindow& w = FDesktop.Window(i);
      // Nobody sees a covered monitor: nothing is copied or pushed there.
      if (w.Covered()) continue;
      PresentOn(w.Presenter(), frame, w.TakeUncovered() ? nullptr : rects);
    }
    FWhole = false;
    MapWindows();
  }
  void PresentStill(const TBitmap32* picture) override {
    for (size_t i = 0; i < FDesktop.Count(); ++i) {
      TPresenter& p = FDesktop.Window(i).Presenter();
      if (picture) p.Copy(*picture, 0, 0);
      else p.Clear();
    }
    MapWindows();
  }
  // The windows are mapped once they hold a picture (not at Reveal), so that the desktop
  // never shows a black one in between.
  void MapWindows() {
    if (FShown) return;
    FShown = true;
    FDesktop.Show();
  }
  bool NeedsRepaint() override { return false; }
  int Width() override { return FDesktop.Count() ? FDesktop.Window(0).Presenter().Width() : 0; }
  int Height() override { return FDesktop.Count() ? FDesktop.Window(0).Presenter().Height() : 0; }

private:
  std::string Command(const std::string& line) {
    TTargetEvent e;
    if (line == "status") return "ok " + Status();
    if (line == "pause" || line == "resume") {
      SetReason(prAsked, line == "pause");
      return "ok";
    }
    if (line == "stop") e.Kind = TTargetEventKind::evQuit;
    else if (line.rfind("play\t", 0) == 0) {
      e.Kind = TTargetEventKind::evReplace;
      e.Text = line;
    } else {
      return "error: unknown command";
    }
    FCommands.push_back(std::move(e));
    return "ok";
  }
  // One reason set or cleared; the player hears when the pause begins or ends.
  void SetReason(TPauseReason r, bool on) {
    if (!FReasons.Set(r, on)) return;
    TTargetEvent e;
    e.Kind = FReasons.Paused() ? TTargetEventKind::evPause : TTargetEventKind::evResume;
    FCommands.push_back(std::move(e));
  }
  // "playing" or why not, then each monitor: "LEFT shown; RIGHT covered".
  std::string Status() {
    std::string out = FReasons.Describe();
    for (size_t i = 0; i < FDesktop.Count(); ++i) {
      const TDesktopWindow& w = FDesktop.Window(i);
      out += "; " + w.Monitor().Name + (w.Covered() ? " covered" : " shown");
    }
    return out;
  }
  void MonitorsChanged() {
    if (FLent) FGone = FLent;
    FLent = nullptr;
    FWhole = true;
  }
  // The frame as a screen of that size shows it: copied where it fits pixel for pixel
  // (only what changed), else stretched to fill it, or fitted with its proportions kept,
  // when "Stretch" is on; centred at its own size otherwise.
  void PresentOn(TPresenter& p, const TBitmap32& frame, const std::vector<TRect>* changed) {
    const int w = p.Width(), h = p.Height();
    const bool same = w == frame.Width() && h == frame.Height();
    if (FInfo.Stretch && !same && frame.Width() > 0 && frame.Height() > 0) {
      if (!FInfo.Proportional) {
        p.Stretch(frame);
        return;
      }
      const double scale = std::min(static_cast<double>(w) / frame.Width(), static_cast<double>(h) / frame.Height());
      const int dw = Round(frame.Width() * scale), dh = Round(frame.Height() * scale);
      p.StretchTo(frame, (w - dw) / 2, (h - dh) / 2, dw, dh);
      return;
    }
    const TFrameOffset o = FrameOffset(false, false, w, h, frame.Width(), frame.Height());
    if (changed) p.CopyRects(frame, o.X, o.Y, *changed);
    else p.Copy(frame, o.X, o.Y);
  }

  TX11Desktop FDesktop;
  std::unique_ptr<TControlServer> FControl;
  bool FRootPixmap;
  std::deque<TTargetEvent> FCommands;  // heard on the control socket, not yet handled
  TPauseReasons FReasons;
  std::unique_ptr<TSessionWatch> FSession;  // locked, on battery
  TFitSize FFit;
  TPlayInfo FInfo;
  bool FShown = false;
  bool FWhole = false;               // the monitors changed: present the next frame whole
  const TColor32* FLent = nullptr;   // the pixels FrameBuffer lent last
  const TColor32* FGone = nullptr;   // pixels lent before the monitors changed
};

}  // namespace

std::unique_ptr<TPlayTarget> MakeWallpaperTarget(std::unique_ptr<TControlServer> control, bool rootPixmap) {
  return std::make_unique<TWallpaperTarget>(std::move(control), rootPixmap);
}

}  // namespace lumi
