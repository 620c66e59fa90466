/*
 * Repeats one frame on a list of windows, each with its own presenter. Create fills the list and
 * the other calls walk it, doing nothing while it is empty. Present picks scaling or a plain copy
 * per window, from that window's size.
 */
#include "player/uMonitorHeads.h"

#include <algorithm>

#include "core/uMath.h"
#include "platform/uAppIcon.h"
#include "player/uFrameTiming.h"

namespace lumi {

TMonitorHeads::~TMonitorHeads() {
  for (THead& h : FHeads) {
    // The presenter was made on this window, so it goes first.
    h.Presenter.reset();
    SDL_DestroyWindow(h.Window);
  }
}

void TMonitorHeads::Create(const std::vector<TMonitor>& monitors, const std::string& title, Uint32 flags) {
  for (const TMonitor& m : monitors) {
    if (SDL_Window* head = SDL_CreateWindow(title.c_str(), m.X, m.Y, m.W, m.H, flags)) {
      SetAppIcon(head);
      FHeads.push_back({head, std::make_unique<TPresenter>(head)});
    }
  }
}

void TMonitorHeads::ShowBlack() {
  for (THead& h : FHeads) {
    SDL_ShowWindow(h.Window);
    h.Presenter->Clear();
  }
}

void TMonitorHeads::SetTitle(const std::string& title) {
  if (title.empty()) return;
  for (THead& h : FHeads) SDL_SetWindowTitle(h.Window, title.c_str());
}

void TMonitorHeads::Invalidate() {
  for (THead& h : FHeads) h.Presenter->Invalidate();
}

void TMonitorHeads::Present(const TBitmap32& frame, bool stretch, bool proportional,
                            const std::vector<TRect>* changed) {
  for (THead& h : FHeads) {
    TPresenter& p = *h.Presenter;
    const int w = p.Width(), hh = p.Height();
    const bool same = w == frame.Width() && hh == frame.Height();
    // Both scaled branches ignore changed and draw the whole frame.
    if (stretch && !proportional && !same) {
      p.Stretch(frame);
    } else if (stretch && !same && frame.Width() > 0 && frame.Height() > 0) {
      // Proportional: the largest copy that fits, centred.
      const double scale =
          std::min(static_cast<double>(w) / frame.Width(), static_cast<double>(hh) / frame.Height());
      // A 1920 x 1080 frame on a 1280 x 1024 window: scale 2/3, so 1280 x 720 at (0, 152).
      const int dw = Round(frame.Width() * scale), dh = Round(frame.Height() * scale);
      p.StretchTo(frame, (w - dw) / 2, (hh - dh) / 2, dw, dh);
    } else {
      // Also reached with stretch on when the sizes match, so changed rectangles suffice there.
      const TFrameOffset o = FrameOffset(false, false, w, hh, frame.Width(), frame.Height());
      if (changed) p.CopyRects(frame, o.X, o.Y, *changed);
      else p.Copy(frame, o.X, o.Y);
    }
  }
}

}  // namespace lumi
