#include "player/uWindowTarget.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uAppIcon.h"
#include "player/uFrameTiming.h"
#include "player/uSdlTarget.h"

namespace lumi {
namespace {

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

}  // namespace

std::unique_ptr<TPlayTarget> MakeWindowTarget() { return std::make_unique<TWindowTarget>(); }

}  // namespace lumi
