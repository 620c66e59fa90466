#pragma once
// TMonitorHeads: the full-screen target's windows on the monitors other than the primary
// (player/uFullScreenTarget). Each shows the primary's frame as a screen of its size would:
// stretched to fill it, or fitted with its proportions kept, when "Stretch" is on; centred
// at its own size otherwise. Created hidden with the target's windows; the target shows,
// titles, invalidates and presents them along with its own; destroyed before SDL ends.
// GUI thread only.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "platform/uMonitors.h"
#include "platform/uPresenter.h"

namespace lumi {

class TMonitorHeads {
public:
  TMonitorHeads() = default;
  ~TMonitorHeads();
  TMonitorHeads(const TMonitorHeads&) = delete;
  TMonitorHeads& operator=(const TMonitorHeads&) = delete;

  // A window for each of monitors, with SDL's window flags; a monitor whose window cannot
  // be made is left dark.
  void Create(const std::vector<TMonitor>& monitors, const std::string& title, Uint32 flags);
  // Shown and painted black (the show began).
  void ShowBlack();
  void SetTitle(const std::string& title);
  // An expose: every surface is fetched again with the next frame.
  void Invalidate();
  // The frame placed as the settings say; changed as for TPlayTarget::Present.
  void Present(const TBitmap32& frame, bool stretch, bool proportional, const std::vector<TRect>* changed);

private:
  struct THead {
    SDL_Window* Window;
    std::unique_ptr<TPresenter> Presenter;
  };
  std::vector<THead> FHeads;
};

}  // namespace lumi
