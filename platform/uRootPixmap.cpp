/*
 * Puts a pixmap of its own behind the root window and restores the former state on destruction.
 * Take saves the ids in the two root properties before overwriting them, then publishes the black
 * pixmap in both and sets it as background. X reports errors asynchronously, so the destructor
 * puts round trips around the one request that may fail and learns the result from g_failed.
 */
#include "platform/uRootPixmap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lumi {
namespace {

Atom A(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

unsigned long PixmapProperty(Display* dpy, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long out = 0;
  // Setters differ in the type they give it (PIXMAP, CARDINAL): any 32-bit item will do.
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, 1, False, AnyPropertyType, &type, &format, &n,
                         &after, &data) == Success &&
      data && format == 32 && n == 1)
    out = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return out;
}

void SetPixmapProperty(Display* dpy, Atom property, unsigned long pixmap) {
  // 0 stands for a property that was absent, so restoring it means deleting it.
  if (pixmap == 0) {
    XDeleteProperty(dpy, DefaultRootWindow(dpy), property);
    return;
  }
  XChangeProperty(dpy, DefaultRootWindow(dpy), property, XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pixmap), 1);
}

bool g_failed = false;
// Xlib's default handler would end the process on an error.
int CatchError(Display*, XErrorEvent*) {
  g_failed = true;
  return 0;
}

}  // namespace

std::string TRootPixmap::Take() {
  const int screen = DefaultScreen(FDpy);
  const Window root = DefaultRootWindow(FDpy);
  FOldRoot = PixmapProperty(FDpy, A(FDpy, "_XROOTPMAP_ID"));
  FOldEsetroot = PixmapProperty(FDpy, A(FDpy, "ESETROOT_PMAP_ID"));
  FPixmap = XCreatePixmap(FDpy, root, static_cast<unsigned>(DisplayWidth(FDpy, screen)),
                          static_cast<unsigned>(DisplayHeight(FDpy, screen)),
                          static_cast<unsigned>(DefaultDepth(FDpy, screen)));
  if (!FPixmap) return "cannot make a pixmap as large as the root window";
  GC gc = XCreateGC(FDpy, FPixmap, 0, nullptr);
  // A new pixmap's contents are undefined until drawn.
  XSetForeground(FDpy, gc, BlackPixel(FDpy, screen));
  XFillRectangle(FDpy, FPixmap, gc, 0, 0, static_cast<unsigned>(DisplayWidth(FDpy, screen)),
                 static_cast<unsigned>(DisplayHeight(FDpy, screen)));
  XFreeGC(FDpy, gc);
  SetPixmapProperty(FDpy, A(FDpy, "_XROOTPMAP_ID"), FPixmap);
  SetPixmapProperty(FDpy, A(FDpy, "ESETROOT_PMAP_ID"), FPixmap);
  XSetWindowBackgroundPixmap(FDpy, root, FPixmap);
  XFlush(FDpy);
  return {};
}

TRootPixmap::~TRootPixmap() {
  if (!FPixmap) return;
  const Window root = DefaultRootWindow(FDpy);
  SetPixmapProperty(FDpy, A(FDpy, "_XROOTPMAP_ID"), FOldRoot);
  SetPixmapProperty(FDpy, A(FDpy, "ESETROOT_PMAP_ID"), FOldEsetroot);
  // The previous picture may be gone with the program that made it: then the server's
  // own background.
  XSync(FDpy, False);
  // Errors from earlier requests have reached the former handler by now, so the flag can speak for
  // the next request alone.
  g_failed = false;
  XErrorHandler old = XSetErrorHandler(CatchError);
  if (FOldRoot) XSetWindowBackgroundPixmap(FDpy, root, FOldRoot);
  // Waits until the server has answered, so that g_failed is settled before it is read.
  XSync(FDpy, False);
  if (!FOldRoot || g_failed) XSetWindowBackgroundPixmap(FDpy, root, None);
  XSync(FDpy, False);
  XSetErrorHandler(old);
  // Changing the background repaints nothing by itself; clearing shows it.
  XClearWindow(FDpy, root);
  XFreePixmap(FDpy, FPixmap);
  XFlush(FDpy);
}

}  // namespace lumi
