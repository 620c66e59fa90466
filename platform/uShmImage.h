#pragma once
// TShmImage: the pixels of one X11 window of our own, in memory shared with the X server
// (MIT-SHM), so that a changed rectangle reaches the screen as one XShmPutImage without
// copying the frame through the socket; where the server shares no memory (a remote
// display) the same image goes through XPutImage. The pixels are lent as an SDL surface
// over them (no copy), so that TPresenter's copies, band merging and stretches serve it
// as they serve an SDL window (a TPresentSink).
//
// Contract: one thread, the one that owns the Display connection. Resize before the
// first Surface, and again whenever the window's size changes (the old pixels go).
// Update only flushes the connection: nothing waits for the server, so a frame costs no
// round trip.
#include <SDL.h>

#include <string>

#include "platform/uPresenter.h"

typedef struct _XDisplay Display;
struct _XImage;

namespace lumi {

class TShmImage final : public TPresentSink {
public:
  // window: an X11 window on dpy whose visual is dpy's default (24 bits in 32-bit words),
  // or a pixmap of that depth. With a pixmap, the image lands at (offsetX, offsetY) of it
  // and each put repaints that area of exposeWindow (the root window whose background the
  // pixmap is).
  TShmImage(Display* dpy, unsigned long window, int offsetX = 0, int offsetY = 0, unsigned long exposeWindow = 0);
  ~TShmImage() override;
  TShmImage(const TShmImage&) = delete;
  TShmImage& operator=(const TShmImage&) = delete;

  // Pixels for a window of w x h, black; "" or why there are none.
  std::string Resize(int w, int h);
  int Width() const { return FW; }
  int Height() const { return FH; }
  bool Shared() const { return FShared; }

  SDL_Surface* Surface() override { return FSurface; }
  void Update(const SDL_Rect* rects, int count) override;
  void UpdateAll() override;

private:
  void Release();
  void Put(int x, int y, int w, int h);

  Display* FDpy;
  unsigned long FWindow;
  int FOffsetX, FOffsetY;
  unsigned long FExpose;
  void* FGc = nullptr;  // the window's GC
  _XImage* FImage = nullptr;
  SDL_Surface* FSurface = nullptr;
  bool FShared = false;
  int FShmId = -1;
  void* FShmInfo = nullptr;  // XShmSegmentInfo
  int FW = 0, FH = 0;
};

// The server shares memory with us (MIT-SHM on a local connection).
bool ShmAvailable(Display* dpy);

}  // namespace lumi
