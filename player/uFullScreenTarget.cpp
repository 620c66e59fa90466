#include "player/uFullScreenTarget.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/uMath.h"
#include "platform/uAppIcon.h"
#include "platform/uKeyboardHold.h"
#include "platform/uMonitors.h"
#include "player/uFrameTiming.h"
#include "player/uSdlTarget.h"

namespace lumi {
namespace {

// Full screen on every monitor: the primary's window is the one the project is fitted to;
// each other monitor gets a borderless window of its own showing the same frame.
class TFullScreenTarget final : public TSdlTarget {
public:
  ~TFullScreenTarget() override {
    FKeyboard.Release();  // on SDL's connection, which the base's SDL_Quit closes
    for (THead& h : FHeads) {
      h.Presenter.reset();
      SDL_DestroyWindow(h.Window);
    }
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
    for (THead& h : FHeads) {
      SDL_ShowWindow(h.Window);
      h.Presenter->Clear();
    }
  }
  void StartPlay(const TPlayInfo& info) override {
    FInfo = info;
    // Above every other window, without a cursor; Leave shows the cursor again.
    SDL_RaiseWindow(FWindow);
    SDL_ShowCursor(SDL_DISABLE);
    FCursorHidden = true;
    SetTitles(info.Title);
    if (!info.Title.empty())
      for (THead& h : FHeads) SDL_SetWindowTitle(h.Window, info.Title.c_str());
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
    PresentHeads(frame, changed);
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
    for (THead& h : FHeads) h.Presenter->Invalidate();
  }
  // The frame as a screen of that size would show it: stretched to fill it, or fitted
  // with its proportions kept, when "Stretch" is on; centred at its own size otherwise.
  void PresentHeads(const TBitmap32& frame, const std::vector<TRect>* changed) {
    for (THead& h : FHeads) {
      TPresenter& p = *h.Presenter;
      const int w = p.Width(), hh = p.Height();
      const bool same = w == frame.Width() && hh == frame.Height();
      if (FInfo.Stretch && !FInfo.Proportional && !same) {
        p.Stretch(frame);
      } else if (FInfo.Stretch && !same && frame.Width() > 0 && frame.Height() > 0) {
        // Proportional: the largest copy that fits, centred.
        const double scale =
            std::min(static_cast<double>(w) / frame.Width(), static_cast<double>(hh) / frame.Height());
        const int dw = Round(frame.Width() * scale), dh = Round(frame.Height() * scale);
        p.StretchTo(frame, (w - dw) / 2, (hh - dh) / 2, dw, dh);
      } else {
        const TFrameOffset o = FrameOffset(false, false, w, hh, frame.Width(), frame.Height());
        CopyChanged(p, frame, o.X, o.Y, changed);
      }
    }
  }

  struct THead {
    SDL_Window* Window;
    std::unique_ptr<TPresenter> Presenter;
  };
  std::vector<TMonitor> FMonitors;  // the primary first
  std::vector<THead> FHeads;        // the windows on FMonitors[1..]
  TFitSize FFit;
  bool FCursorHidden = false;
  TKeyboardHold FKeyboard;
};

}  // namespace

std::unique_ptr<TPlayTarget> MakeFullScreenTarget() { return std::make_unique<TFullScreenTarget>(); }

}  // namespace lumi
