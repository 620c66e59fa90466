// The wallpaper target on a Wayland desktop. The first output that can draw is the
// primary: the scene is fitted to it, and FrameBuffer lends its free buffer so that the
// engine writes the frame where it is shown. The buffers alternate, so a lent buffer is
// seldom the one lent last (Kept false: the engine writes it whole). Every other output
// gets the frame copied (only what changed) where it has the same size, else stretched or
// fitted as the settings say, or centred. An output that cannot take a frame now (its
// frame callback is still out, or it is stalled or covered) is skipped and gets its next
// frame whole. Commands from the control socket and the session's news come out of
// PollEvent as events, as in player/uWallpaperTarget.cpp.
#include "player/uWaylandWallpaperTarget.h"

#include <SDL.h>

#include <poll.h>

#include <algorithm>
#include <deque>
#include <set>

#include "core/uMath.h"
#include "core/uMessages.h"
#include "core/uTickClock.h"
#include "platform/uSessionWatch.h"
#include "player/uFrameTiming.h"
#include "player/uPauseReasons.h"

namespace lumi {
namespace {

class TWaylandWallpaperTarget final : public TPlayTarget {
public:
  TWaylandWallpaperTarget(std::unique_ptr<TWaylandDesktop> desktop, std::unique_ptr<TControlServer> control)
      : FDesktop(std::move(desktop)), FControl(std::move(control)) {}

  std::string Create(const std::string& /*title*/) override {
    if (!FDesktop) return "no Wayland desktop";
    Refresh();
    const TWaylandOutputInfo* primary = Primary();
    if (!primary) return "the Wayland compositor configured no output for the wallpaper";
    FFit = {primary->Width, primary->Height};
    FSession = std::make_unique<TSessionWatch>();
    return {};
  }
  TFitRule FitRule() const override {
    const TFitSize fit = FFit;
    return [fit](int, int) { return fit; };
  }
  void StartPlay(const TPlayInfo& info) override { FInfo = info; }
  bool InputEnds() const override { return false; }

  bool PollEvent(TTargetEvent& e) override {
    e = TTargetEvent{};
    if (!FGone && !FDesktop->Wait(0)) Lost();
    Refresh();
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
    // The sound output's events (a music's end) when sound plays.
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
  // Wakes for the compositor, a command or news of the session (a signal ends the wait).
  bool WaitEvent(TTargetEvent& e, int timeoutMs) override {
    if (!FGone && FDesktop->PrepareWait()) {
      pollfd p[3] = {{FDesktop->Fd(), POLLIN, 0},
                     {FControl ? FControl->Fd() : -1, POLLIN, 0},
                     {FSession ? FSession->Fd() : -1, POLLIN, 0}};
      const int n = poll(p, 3, timeoutMs);
      if (!FDesktop->AfterWait(n > 0 && (p[0].revents & POLLIN))) Lost();
    } else if (!FGone) {
      Lost();
    }
    return PollEvent(e);
  }
  bool Alive() override { return !FGone; }

  TFrameBuffer FrameBuffer(int w, int h) override {
    TFrameBuffer b;
    FLent = nullptr;
    const TWaylandOutputInfo* primary = Primary();
    if (!primary || !Shows(*primary) || primary->Width != w || primary->Height != h) return b;
    const TWlFrame f = FDesktop->BeginFrame(primary->Id);
    if (!f.Pixels || f.Width != w || f.Height != h) return b;
    auto* bits = reinterpret_cast<TColor32*>(f.Pixels);
    b.Kept = FLendView.IsView() && FLendView.Bits() == bits && !f.Fresh && !FWhole.count(primary->Id);
    if (!b.Kept) FLendView.Attach(bits, w, h, f.StridePixels);
    FLent = bits;
    b.Frame = &FLendView;
    return b;
  }

  void Present(const TBitmap32& frame, const std::vector<TRect>* changed) override {
    const uint32_t now = GetTickCount();
    for (const TWaylandOutputInfo& o : FOutputs) {
      if (!Shows(o)) {
        FWhole.insert(o.Id);
        continue;
      }
      if (FLent && frame.Bits() == FLent && &o == Primary()) {
        // Written in place: only pushed.
        Push(o, changed, frame.Width(), frame.Height(), now);
        continue;
      }
      const TWlFrame f = FDesktop->BeginFrame(o.Id);
      if (!f.Pixels) {
        FWhole.insert(o.Id);
        continue;
      }
      TBitmap32 dst;
      dst.Attach(reinterpret_cast<TColor32*>(f.Pixels), f.Width, f.Height, f.StridePixels);
      const bool whole = f.Fresh || FWhole.count(o.Id) || !changed;
      const std::vector<TRect>* rects = DrawOn(dst, frame, whole ? nullptr : changed);
      Push(o, rects, f.Width, f.Height, now);
    }
    FLent = nullptr;
  }
  void PresentStill(const TBitmap32* picture) override {
    const uint32_t now = GetTickCount();
    for (const TWaylandOutputInfo& o : FOutputs) {
      if (!o.Ready) continue;
      const TWlFrame f = FDesktop->BeginFrame(o.Id);
      if (!f.Pixels) continue;
      TBitmap32 dst;
      dst.Attach(reinterpret_cast<TColor32*>(f.Pixels), f.Width, f.Height, f.StridePixels);
      dst.Clear();
      if (picture) Blit(dst, *picture, 0, 0, nullptr);
      Push(o, nullptr, f.Width, f.Height, now);
    }
  }
  bool NeedsRepaint() override { return false; }
  int Width() override { return Primary() ? Primary()->Width : 0; }
  int Height() override { return Primary() ? Primary()->Height : 0; }

private:
  // The outputs as they are now; a change of layout makes every output's next frame whole
  // and takes the lent pixels away. Pauses when no output shows anything.
  void Refresh() {
    if (FGone) return;
    FOutputs = FDesktop->Outputs(GetTickCount());
    if (FDesktop->TakeLayoutChange()) {
      for (const TWaylandOutputInfo& o : FOutputs) FWhole.insert(o.Id);
      FLendView.Detach();
    }
    bool any = false;
    for (const TWaylandOutputInfo& o : FOutputs) any |= o.Ready && !o.Stalled && !o.Covered;
    SetReason(prCovered, !FOutputs.empty() && !any);
  }
  const TWaylandOutputInfo* Primary() const {
    for (const TWaylandOutputInfo& o : FOutputs)
      if (o.Ready) return &o;
    return nullptr;
  }
  static bool Shows(const TWaylandOutputInfo& o) { return o.Ready && !o.Stalled && !o.Covered; }
  void Push(const TWaylandOutputInfo& o, const std::vector<TRect>* rects, int w, int h, uint32_t now) {
    FDesktop->Present(o.Id, rects ? *rects : std::vector<TRect>{TRect{0, 0, w, h}}, now);
    FWhole.erase(o.Id);
  }
  void Lost() {
    Warn("the wallpaper lost its Wayland desktop: " + FDesktop->Error());
    FGone = true;
    TTargetEvent e;
    e.Kind = TTargetEventKind::evQuit;
    FCommands.push_back(std::move(e));
  }

  // The frame as a screen of dst's size shows it; answers the rectangles of dst drawn
  // (null: all of it).
  const std::vector<TRect>* DrawOn(TBitmap32& dst, const TBitmap32& frame, const std::vector<TRect>* changed) {
    const int w = dst.Width(), h = dst.Height();
    const bool same = w == frame.Width() && h == frame.Height();
    if (FInfo.Stretch && !same && frame.Width() > 0 && frame.Height() > 0) {
      if (!FInfo.Proportional) {
        StretchSmooth(frame, dst);
        return nullptr;
      }
      const double scale = std::min(double(w) / frame.Width(), double(h) / frame.Height());
      const int dw = std::clamp(Round(frame.Width() * scale), 1, w), dh = std::clamp(Round(frame.Height() * scale), 1, h);
      dst.Clear();
      TBitmap32 part;
      part.Attach(dst.ScanLine((h - dh) / 2) + (w - dw) / 2, dw, dh, dst.Stride());
      StretchSmooth(frame, part);
      return nullptr;
    }
    const TFrameOffset off = FrameOffset(false, false, w, h, frame.Width(), frame.Height());
    if (!changed) {
      if (!same) dst.Clear();
      Blit(dst, frame, off.X, off.Y, nullptr);
      return nullptr;
    }
    Blit(dst, frame, off.X, off.Y, changed);
    FMoved.clear();
    for (const TRect& r : *changed) FMoved.push_back(TRect{r.Left + off.X, r.Top + off.Y, r.Right + off.X, r.Bottom + off.Y});
    return &FMoved;
  }
  // frame's rectangles (all of it: null) copied to dst with frame's origin at (x, y),
  // clipped to both.
  static void Blit(TBitmap32& dst, const TBitmap32& frame, int x, int y, const std::vector<TRect>* rects) {
    const TRect all{0, 0, frame.Width(), frame.Height()};
    const std::vector<TRect> whole{all};
    for (const TRect& r : rects ? *rects : whole) {
      const int left = std::max({r.Left, 0, -x}), right = std::min({r.Right, frame.Width(), dst.Width() - x});
      const int top = std::max({r.Top, 0, -y}), bottom = std::min({r.Bottom, frame.Height(), dst.Height() - y});
      if (left >= right) continue;
      for (int row = top; row < bottom; ++row)
        std::copy_n(frame.ScanLine(row) + left, right - left, dst.ScanLine(row + y) + left + x);
    }
  }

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
  void SetReason(TPauseReason r, bool on) {
    if (!FReasons.Set(r, on)) return;
    TTargetEvent e;
    e.Kind = FReasons.Paused() ? TTargetEventKind::evPause : TTargetEventKind::evResume;
    FCommands.push_back(std::move(e));
  }
  // "playing" or why not, then each output: "HEADLESS-1 shown; HEADLESS-2 covered".
  std::string Status() const {
    std::string out = FReasons.Describe();
    for (const TWaylandOutputInfo& o : FOutputs)
      out += "; " + o.Name + (o.Covered ? " covered" : o.Stalled ? " stalled" : " shown");
    return out;
  }

  std::unique_ptr<TWaylandDesktop> FDesktop;
  std::unique_ptr<TControlServer> FControl;
  std::unique_ptr<TSessionWatch> FSession;  // locked, on battery
  std::vector<TWaylandOutputInfo> FOutputs;
  std::deque<TTargetEvent> FCommands;
  TPauseReasons FReasons;
  TFitSize FFit;
  TPlayInfo FInfo;
  TBitmap32 FLendView;               // the view FrameBuffer lends
  const TColor32* FLent = nullptr;   // its pixels, until the Present that pushes them
  std::set<TWlOutputId> FWhole;      // outputs whose next frame is drawn whole
  std::vector<TRect> FMoved;         // changed rectangles placed on an output
  bool FGone = false;                // the connection is lost
};

}  // namespace

std::unique_ptr<TPlayTarget> MakeWaylandWallpaperTarget(std::unique_ptr<TWaylandDesktop> desktop,
                                                        std::unique_ptr<TControlServer> control) {
  return std::make_unique<TWaylandWallpaperTarget>(std::move(desktop), std::move(control));
}

}  // namespace lumi
