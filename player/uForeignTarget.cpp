#include "player/uForeignTarget.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/uTickClock.h"
#include "platform/uX11Window.h"
#include "player/uFrameTiming.h"
#include "player/uSdlTarget.h"

namespace lumi {
namespace {

// A window someone else made (xscreensaver's, the root window): SDL hears nothing of its
// size or its end, so an X connection of our own asks now and then.
class TForeignTarget final : public TSdlTarget {
public:
  explicit TForeignTarget(uint64_t id) : FId(id) {}

  std::string Create(const std::string&) override {
    if (std::string e = StartSdl(); !e.empty()) return e;
    // xscreensaver may destroy its window while we draw: that must not end the process.
    TolerateVanishedWindows();
    FWatch = std::make_unique<TX11Watch>();
    const TX11WindowInfo info = FWatch->Query(FId);
    if (!info.Exists) return "there is no X11 window " + std::to_string(FId);
    FW = info.Width;
    FH = info.Height;
    return Take();
  }
  TFitRule FitRule() const override {
    const TFitSize fit{FW, FH};
    return [fit](int, int) { return fit; };
  }
  void StartPlay(const TPlayInfo& info) override { FInfo = info; }
  // A foreign window belongs to xscreensaver: input there is none of our business.
  bool InputEnds() const override { return false; }
  TMessageSurface MessageSurface() const override { return TMessageSurface::msForeignWindow; }
  bool Alive() override {
    const uint32_t now = GetTickCount();
    if (static_cast<uint32_t>(now - FLastWatchTick) < 250) return true;
    FLastWatchTick = now;
    const TX11WindowInfo info = FWatch->Query(FId);
    if (!info.Exists) return false;  // the window we drew into is gone
    if (info.Width == FW && info.Height == FH) return true;
    // SDL keeps the size it saw when it took the window; take it again to learn the new
    // one.
    FW = info.Width;
    FH = info.Height;
    Withdraw();
    FPresenter.reset();
    SDL_DestroyWindow(FWindow);
    FWindow = nullptr;
    return Take().empty();
  }
  void Present(const TBitmap32& frame, const std::vector<TRect>* changed) override {
    if (Stale(frame)) return;
    const int w = FPresenter->Width(), h = FPresenter->Height();
    if (FInfo.Stretch && !FInfo.Proportional && (w != frame.Width() || h != frame.Height())) {
      // The window changed size after the picture was fitted: keep filling it.
      FPresenter->Stretch(frame);
      return;
    }
    const TFrameOffset o = FrameOffset(FInfo.Stretch, FInfo.Proportional, w, h, frame.Width(), frame.Height());
    CopyChanged(*FPresenter, frame, o.X, o.Y, changed);
  }

private:
  TPlacement Placement(int w, int h) override {
    const int ww = FPresenter->Width(), wh = FPresenter->Height();
    if (FInfo.Stretch && !FInfo.Proportional && (ww != w || wh != h)) return {};
    const TFrameOffset o = FrameOffset(FInfo.Stretch, FInfo.Proportional, ww, wh, w, h);
    return {o.X, o.Y, true};
  }
  std::string Take() {
    if (std::string e = TakeWindow(TakeForeignWindow(FId)); !e.empty()) return e;
    // Exposures of a window we did not make never reach SDL: every frame is pushed whole.
    FPresenter->SetAlwaysFullPush(true);
    return {};
  }

  uint64_t FId;
  std::unique_ptr<TX11Watch> FWatch;
  uint32_t FLastWatchTick = 0;
  int FW = 0, FH = 0;
};

}  // namespace

std::unique_ptr<TPlayTarget> MakeForeignTarget(uint64_t id) { return std::make_unique<TForeignTarget>(id); }

}  // namespace lumi
