#pragma once
// TSdlTarget: what the targets on an X display share (player/uFullScreenTarget,
// uWindowTarget, uForeignTarget): SDL's start and end, the translation of SDL's events into
// the target's own, and the presenter of the main window with the pixels it lends for a
// frame. A subclass makes its window in Create (StartSdl, then TakeWindow) and says where
// a frame sits in it (Placement). GUI thread only, like every target.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "platform/uPresenter.h"
#include "player/uPlayTarget.h"

namespace lumi {

class TSdlTarget : public TPlayTarget {
public:
  ~TSdlTarget() override;

  bool PollEvent(TTargetEvent& e) override;
  bool WaitEvent(TTargetEvent& e, int timeoutMs) override;
  void PresentStill(const TBitmap32* picture) override;
  bool NeedsRepaint() override { return FPresenter->NeedsRepaint(); }
  TFrameBuffer FrameBuffer(int w, int h) override;
  int Width() override { return FPresenter->Width(); }
  int Height() override { return FPresenter->Height(); }

protected:
  struct TPlacement {
    int X = 0, Y = 0;
    bool Valid = false;  // the frame is shown pixel for pixel at (X, Y)
  };
  // Where a frame of w x h sits in the main window when shown pixel for pixel.
  virtual TPlacement Placement(int w, int h) = 0;
  // Events about the window itself are the target's business (the presenter's surface
  // goes stale on a resize or an expose).
  virtual void Exposed();

  // The frame was written into pixels lent before the window's surface went (a resize,
  // an expose, a retaken window): they may be gone, and the frame is dropped.
  bool Stale(const TBitmap32& frame) const { return FLent == nullptr && frame.IsView() && frame.Bits() == FGone; }
  void Withdraw();
  // SDL's video on X11, the hints every target wants; "" or the reason.
  std::string StartSdl();
  // The main window and its presenter; "" or the reason when w is null.
  std::string TakeWindow(SDL_Window* w);
  void SetTitles(const std::string& title);
  static std::string SdlFault(const char* what);
  // Only the changed rectangles when they are known, else the whole frame.
  static void CopyChanged(TPresenter& p, const TBitmap32& frame, int x, int y, const std::vector<TRect>* changed);

  bool FSdlStarted = false;
  const TColor32* FLent = nullptr;  // the pixels FrameBuffer lent last
  const TColor32* FGone = nullptr;  // pixels lent before the surface went
  SDL_Window* FWindow = nullptr;
  std::unique_ptr<TPresenter> FPresenter;
  TPlayInfo FInfo;

private:
  void Translate(const SDL_Event& raw, TTargetEvent& e);
};

}  // namespace lumi
