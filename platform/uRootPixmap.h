#pragma once
// TRootPixmap: the wallpaper drawn into the root window, where no window manager runs
// (nothing would keep a desktop window below the others) or when asked to. A pixmap as
// large as the root becomes the root's background and is named in _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, so that terminals and panels that show the root's picture show ours.
// Its end puts back what was there: the properties as they were, and the previous
// pixmap as the background when it still exists (else the server's default).
//
// Contract: the thread that owns the Display connection; destroy before closing it.
#include <string>

typedef struct _XDisplay Display;

namespace lumi {

class TRootPixmap {
public:
  explicit TRootPixmap(Display* dpy) : FDpy(dpy) {}
  ~TRootPixmap();
  TRootPixmap(const TRootPixmap&) = delete;
  TRootPixmap& operator=(const TRootPixmap&) = delete;

  // Makes the pixmap (black) and takes the root's background. "" or the reason.
  std::string Take();
  unsigned long Pixmap() const { return FPixmap; }

private:
  Display* FDpy;
  unsigned long FPixmap = 0;
  unsigned long FOldRoot = 0, FOldEsetroot = 0;  // the properties' pixmaps before; 0: none
};

}  // namespace lumi
