// The three targets on an X display (full screen, program window, foreign window); the
// memory target lives in the header. What they share, SDL's start and end, the events and
// the presenter of the main window, is TSdlTarget.
#include <algorithm>
#include <string>

#include "core/uMath.h"
#include "core/uTickClock.h"
#include "player/uFrameTiming.h"
#include "player/uPlayTarget.h"
#include "platform/uAppIcon.h"
#include "platform/uControlSocket.h"
#include "platform/uDisplayCheck.h"
#include "platform/uKeyboardHold.h"
#include "platform/uMonitors.h"
#include "platform/uPresenter.h"
#include "platform/uX11Window.h"

namespace lumi {
namespace {

std::string SdlFault(const char* what) { return std::string(what) + SDL_GetError(); }

void CopyChanged(TPresenter& p, const TBitmap32& frame, int x, int y, const std::vector<TRect>* changed) {
  if (changed) p.CopyRects(frame, x, y, *changed);
  else p.Copy(frame, x, y);
}

class TSdlTarget : public TPlayTarget {
public:
  ~TSdlTarget() override {
    FPresenter.reset();
    if (FWindow) SDL_DestroyWindow(FWindow);
    if (FSdlStarted) SDL_Quit();
  }

  bool PollEvent(TTargetEvent& e) override {
    SDL_Event raw;
    if (!SDL_PollEvent(&raw)) return false;
    Translate(raw, e);
    return true;
  }
  bool WaitEvent(TTargetEvent& e, int timeoutMs) override {
    SDL_Event raw;
    if (!SDL_WaitEventTimeout(&raw, timeoutMs)) return false;
    Translate(raw, e);
    return true;
  }
  void PresentStill(const TBitmap32* picture) override {
    if (picture) FPresenter->Copy(*picture, 0, 0);
    else FPresenter->Clear();
  }
  bool NeedsRepaint() override { return FPresenter->NeedsRepaint(); }
  TFrameBuffer FrameBuffer(int w, int h) override {
    const TPlacement o = Placement(w, h);
    if (!o.Valid) return {};
    TFrameBuffer b;
    b.Frame = FPresenter->View(o.X, o.Y, w, h, b.Kept);
    FLent = b.Frame ? b.Frame->Bits() : nullptr;
    return b;
  }
  int Width() override { return FPresenter->Width(); }
  int Height() override { return FPresenter->Height(); }

protected:
  struct TPlacement {
    int X = 0, Y = 0;
    bool Valid = false;  // the frame is shown pixel for pixel at (X, Y)
  };
  // Where a frame of w x h sits in the main window when shown pixel for pixel.
  virtual TPlacement Placement(int w, int h) = 0;
  // The frame was written into pixels lent before the window's surface went (a resize,
  // an expose, a retaken window): they may be gone, and the frame is dropped.
  bool Stale(const TBitmap32& frame) const { return FLent == nullptr && frame.IsView() && frame.Bits() == FGone; }
  void Withdraw() {
    if (FLent) FGone = FLent;
    FLent = nullptr;
  }

  // SDL's video on X11, the hints every target wants; "" or the reason.
  std::string StartSdl() {
    // Our own handlers turn the signals into the orderly close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A screensaver must keep covering the screen when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window surface straight through XShm: SDL would otherwise back it with an
    // OpenGL texture, which costs ~20 ms a 1080p frame on a machine without a GPU (XShm:
    // ~0.4 ms).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // X11 and nothing else: SDL's fallback drivers would play into nothing.
    UseX11Driver();
    const bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    // SDL has its own connection now (or none): the display check's may go.
    ReleaseDisplayCheck();
    if (!ok) return SdlFault("cannot open a window: ");
    FSdlStarted = true;
    return {};
  }
  std::string TakeWindow(SDL_Window* w) {
    if (!w) return SdlFault("cannot open a window: ");
    FWindow = w;
    FPresenter = std::make_unique<TPresenter>(w);
    return {};
  }
  // Events about the window itself are the target's business (the presenter's surface
  // goes stale on a resize or an expose).
  virtual void Exposed() {
    Withdraw();
    FPresenter->Invalidate();
  }
  void Translate(const SDL_Event& raw, TTargetEvent& e) {
    e = TTargetEvent{};
    switch (raw.type) {
      case SDL_QUIT:
        e.Kind = TTargetEventKind::tkQuit;
        break;
      case SDL_WINDOWEVENT:
        if (raw.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && FPresenter) {
          Withdraw();
          FPresenter->Invalidate();
        } else if (raw.window.event == SDL_WINDOWEVENT_EXPOSED && FPresenter) Exposed();
        else if (raw.window.event == SDL_WINDOWEVENT_CLOSE) e.Kind = TTargetEventKind::tkQuit;
        break;
      case SDL_KEYDOWN:
        e.Kind = TTargetEventKind::tkKey;
        e.Raw = raw;  // which key: a window that is a program's (the studio's preview) asks
        break;
      case SDL_MOUSEBUTTONDOWN:
        e.Kind = TTargetEventKind::tkButton;
        break;
      case SDL_MOUSEMOTION:
        e.Kind = TTargetEventKind::tkMotion;
        e.X = raw.motion.x;
        e.Y = raw.motion.y;
        break;
      default:
        e.Kind = TTargetEventKind::tkOther;
        e.Raw = raw;
        break;
    }
  }
  void SetTitles(const std::string& title) {
    if (!title.empty() && FWindow) SDL_SetWindowTitle(FWindow, title.c_str());
  }

  bool FSdlStarted = false;
  const TColor32* FLent = nullptr;  // the pixels FrameBuffer lent last
  const TColor32* FGone = nullptr;  // pixels lent before the surface went
  SDL_Window* FWindow = nullptr;
  std::unique_ptr<TPresenter> FPresenter;
  TPlayInfo FInfo;
};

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

// A program build's normal window.
class TWindowTarget final : public TSdlTarget {
public:
  std::string Create(const std::string& title) override {
    if (std::string e = StartSdl(); !e.empty()) return e;
    // Placed and sized to the picture at StartPlay.
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 688, 446,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (w) SetAppIcon(w);
    if (std::string e = TakeWindow(w); !e.empty()) return e;
    // What the fit needs of the screen, taken now so that the rule is a plain function.
    SDL_DisplayMode dm{};
    SDL_GetDesktopDisplayMode(0, &dm);
    FArea.Screen = {0, 0, dm.w, dm.h};
    FArea.Usable = FArea.Screen;
    SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(FWindow)), &FArea.Usable);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    FArea.Top = top;
    FArea.Left = left;
    FArea.FrameW = left + right;
    FArea.FrameH = top + bottom;
    return {};
  }
  TFitRule FitRule() const override {
    const TArea a = FArea;
    return [a](int picW, int picH) {
      const TWindowFit fit = a.Fit(picW, picH);
      return fit.Shrunk ? TFitSize{fit.W, fit.H} : TFitSize{picW, picH};
    };
  }
  void StartPlay(const TPlayInfo& info) override {
    FInfo = info;
    // The client area takes the picture's size, centred on the screen; a picture larger
    // than the usable area (less panels and the window's frame) gets the largest window
    // of its aspect that fits, instead of one that reaches off the screen.
    const int picW = info.PictureW, picH = info.PictureH;
    const TWindowFit fit = FArea.Fit(picW, picH);
    int clientW = picW, clientH = picH;
    TFrameOffset pos = CentredWindowPos(FArea.Screen.w, FArea.Screen.h, picW, picH);
    if (fit.Shrunk) {
      clientW = fit.W;
      clientH = fit.H;
      pos = TFrameOffset{fit.X + FArea.Left, fit.Y + FArea.Top};
    }
    if (clientW > 0 && clientH > 0) SDL_SetWindowSize(FWindow, clientW, clientH);
    SDL_SetWindowPosition(FWindow, pos.X, pos.Y);
    SDL_ShowWindow(FWindow);
    FPresenter->Invalidate();
    SetTitles(info.Title);
  }
  void Reveal() override { SDL_ShowWindow(FWindow); }
  bool InputEnds() const override { return false; }
  TMessageSurface MessageSurface() const override { return TMessageSurface::msProgramWindow; }
  void SetTitle(const std::string& title) override { SetTitles(title); }
  // The frame fills the client area: a copy while the window keeps the fitted size,
  // scaled once the user resizes it.
  void Present(const TBitmap32& frame, const std::vector<TRect>* changed) override {
    if (Stale(frame)) return;
    if (frame.Width() == FPresenter->Width() && frame.Height() == FPresenter->Height())
      CopyChanged(*FPresenter, frame, 0, 0, changed);
    else
      FPresenter->Stretch(frame);
  }

private:
  TPlacement Placement(int w, int h) override {
    return {0, 0, w == FPresenter->Width() && h == FPresenter->Height()};
  }
  struct TArea {
    SDL_Rect Screen{}, Usable{};
    int Top = 0, Left = 0, FrameW = 0, FrameH = 0;
    TWindowFit Fit(int picW, int picH) const {
      return FitWindowToArea(Usable.x, Usable.y, Usable.w, Usable.h, FrameW, FrameH, picW, picH);
    }
  };
  TArea FArea;
};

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

std::unique_ptr<TPlayTarget> MakePlayTarget(TTargetKind kind, uint64_t foreignWindow) {
  switch (kind) {
    case TTargetKind::tkWindow:
      return std::make_unique<TWindowTarget>();
    case TTargetKind::tkForeign:
      return std::make_unique<TForeignTarget>(foreignWindow);
    case TTargetKind::tkWallpaper:
      return MakeWallpaperTarget(nullptr);
    case TTargetKind::tkFullScreen:
      break;
  }
  return std::make_unique<TFullScreenTarget>();
}

}  // namespace lumi
