#include "player/uFullScreenTarget.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uAppIcon.h"
#include "platform/uKeyboardHold.h"
#include "platform/uMonitors.h"
#include "player/uFrameTiming.h"
#include "player/uMonitorHeads.h"
#include "player/uSdlTarget.h"

namespace lumi {
namespace {

// Full screen on every monitor: the primary's window is the one the project is fitted to;
// each other monitor gets a borderless window of its own showing the same frame
// (player/uMonitorHeads).
class TFullScreenTarget final : public TSdlTarget {
public:
  ~TFullScreenTarget() override {
    FKeyboard.Release();  // on SDL's connection, which the base's SDL_Quit closes
    FHeads.reset();
  }

  std::string Create(const std::string& title) override {
    if (std::string e = StartSdl(); !e.empty()) return e;
    FMonitors = QueryMonitors();
    // All start hidden: the show decides when each becomes visible.
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    SDL_Window* w = nullptr;
    if (FMonitors.size() == 1) {
      SDL_DisplayMode dm{};
      SDL_GetDesktopDisplayMode(0, &dm);
      w = SDL_CreateWindow(title.c_str(), 0, 0, dm.w > 0 ? dm.w : 640, dm.h > 0 ? dm.h : 480,
                           flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      FHeads->Create({FMonitors.begin() + 1, FMonitors.end()}, title, flags);
      const TMonitor& m = FMonitors[0];
      w = SDL_CreateWindow(title.c_str(), m.X, m.Y, m.W, m.H, flags);
    }
    if (w) SetAppIcon(w);
    if (std::string e = TakeWindow(w); !e.empty()) return e;
    if (FMonitors.size() > 1) {
      FFit = {FMonitors[0].W, FMonitors[0].H};
    } else {
      SDL_DisplayMode dm{};
      SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(FWindow)), &dm);
      FFit = {dm.w, dm.h};
    }
    return {};
  }
  TFitRule FitRule() const override {
    const TFitSize fit = FFit;
    return [fit](int, int) { return fit; };
  }
  void ShowBlack() override {
    SDL_ShowWindow(FWindow);
    FKeyboard.Hold(FWindow);
    FPresenter->Clear();
    FHeads->ShowBlack();
  }
  void StartPlay(const TPlayInfo& info) override {
    FInfo = info;
    // Above every other window, without a cursor; Leave shows the cursor again.
    SDL_RaiseWindow(FWindow);
    SDL_ShowCursor(SDL_DISABLE);
    FCursorHidden = true;
    SetTitles(info.Title);
    FHeads->SetTitle(info.Title);
  }
  void Reveal() override { SDL_ShowWindow(FWindow); }
  bool InputEnds() const override { return true; }
  TMessageSurface MessageSurface() const override { return TMessageSurface::msFullScreen; }
  // Any key must reach us, whoever took the focus meanwhile.
  bool PollEvent(TTargetEvent& e) override {
    FKeyboard.Keep();
    return TSdlTarget::PollEvent(e);
  }
  bool WaitEvent(TTargetEvent& e, int timeoutMs) override {
    FKeyboard.Keep();
    return TSdlTarget::WaitEvent(e, timeoutMs);
  }
  void Present(const TBitmap32& frame, const std::vector<TRect>* changed) override {
    if (Stale(frame)) return;
    const int w = FPresenter->Width(), h = FPresenter->Height();
    const TFrameOffset o = FrameOffset(FInfo.Stretch, FInfo.Proportional, w, h, frame.Width(), frame.Height());
    // Dry land never changes once shown: only what changed is copied and pushed.
    CopyChanged(*FPresenter, frame, o.X, o.Y, changed);
    FHeads->Present(frame, FInfo.Stretch, FInfo.Proportional, changed);
  }
  void Leave() override {
    FKeyboard.Release();
    if (!FCursorHidden) return;
    SDL_ShowCursor(SDL_ENABLE);
    FCursorHidden = false;
  }

private:
  TPlacement Placement(int w, int h) override {
    const TFrameOffset o =
        FrameOffset(FInfo.Stretch, FInfo.Proportional, FPresenter->Width(), FPresenter->Height(), w, h);
    return {o.X, o.Y, true};
  }
  void Exposed() override {
    Withdraw();
    FPresenter->Invalidate();
    FHeads->Invalidate();
  }
  std::vector<TMonitor> FMonitors;  // the primary first
  // The windows on FMonitors[1..]; gone in the destructor, before the base ends SDL.
  std::unique_ptr<TMonitorHeads> FHeads = std::make_unique<TMonitorHeads>();
  TFitSize FFit;
  bool FCursorHidden = false;
  TKeyboardHold FKeyboard;
};

}  // namespace

std::unique_ptr<TPlayTarget> MakeFullScreenTarget() { return std::make_unique<TFullScreenTarget>(); }

}  // namespace lumi
