/*
 * Keeps the pixels shown in one X11 drawable and sends changed rectangles of them to the server.
 * Resize builds the image in a shared segment if the server can attach it, otherwise in private
 * memory, then wraps the same bytes in an SDL surface. FShared records which kind it is, and Put
 * and Release branch on it. After a failed Resize there is no image, and Update and UpdateAll do
 * nothing.
 */
#include "platform/uShmImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace lumi {
namespace {

// Xlib passes its error handler no user pointer, so the verdict on an attach comes back to Resize
// through this flag.
bool g_attachFailed = false;
int CatchAttachError(Display*, XErrorEvent*) {
  g_attachFailed = true;
  return 0;
}

}  // namespace

bool ShmAvailable(Display* dpy) {
  // A display reached over the network shares no memory, whatever the extension says.
  const char* name = DisplayString(dpy);
  // ":0" and "unix:0" go on to the extension query; "box:0" stops here.
  if (name && name[0] != ':' && std::strncmp(name, "unix:", 5) != 0) return false;
  return XShmQueryExtension(dpy);
}

TShmImage::TShmImage(Display* dpy, unsigned long window, int offsetX, int offsetY, unsigned long exposeWindow)
    : FDpy(dpy), FWindow(window), FOffsetX(offsetX), FOffsetY(offsetY), FExpose(exposeWindow) {
  FGc = XCreateGC(dpy, window, 0, nullptr);
  // An image made by XShmCreateImage keeps a pointer to this struct, so it lives as long as the
  // object and not just inside Resize.
  FShmInfo = new XShmSegmentInfo{};
}

TShmImage::~TShmImage() {
  Release();
  XFreeGC(FDpy, static_cast<GC>(FGc));
  delete static_cast<XShmSegmentInfo*>(FShmInfo);
}

void TShmImage::Release() {
  // The surface only borrows FImage's pixels, so it goes before they do and frees none of them.
  if (FSurface) SDL_FreeSurface(FSurface);
  FSurface = nullptr;
  if (!FImage) return;
  auto* info = static_cast<XShmSegmentInfo*>(FShmInfo);
  if (FShared) {
    XShmDetach(FDpy, info);
    // The server must have let go before the memory goes.
    XSync(FDpy, False);
    shmdt(info->shmaddr);
    // The segment is not heap memory, so the pointer is cleared before XDestroyImage could free
    // it.
    FImage->data = nullptr;
  } else {
    std::free(FImage->data);
    FImage->data = nullptr;
  }
  XDestroyImage(FImage);
  FImage = nullptr;
  FW = FH = 0;
}

std::string TShmImage::Resize(int w, int h) {
  Release();
  if (w <= 0 || h <= 0) return "a window of no size";
  const int screen = DefaultScreen(FDpy);
  Visual* visual = DefaultVisual(FDpy, screen);
  const int depth = DefaultDepth(FDpy, screen);
  if (depth != 24 && depth != 32) return "the display's depth is " + std::to_string(depth) + ", not 24 bits";
  auto* info = static_cast<XShmSegmentInfo*>(FShmInfo);
  FShared = ShmAvailable(FDpy);
  if (FShared) {
    FImage = XShmCreateImage(FDpy, visual, depth, ZPixmap, nullptr, info, w, h);
    if (FImage) {
      // Rows may be padded, so the size comes from bytes_per_line and not from w: 1920 x 1080 at
      // 32 bits gives 7680 * 1080 = 8294400 bytes.
      info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(FImage->bytes_per_line) * h, IPC_CREAT | 0600);
      info->shmaddr = info->shmid >= 0 ? static_cast<char*>(shmat(info->shmid, nullptr, 0)) : nullptr;
      if (info->shmaddr == reinterpret_cast<char*>(-1)) info->shmaddr = nullptr;
      info->readOnly = True;
      bool attached = false;
      if (info->shmaddr) {
        FImage->data = info->shmaddr;
        g_attachFailed = false;
        XErrorHandler old = XSetErrorHandler(CatchAttachError);
        XShmAttach(FDpy, info);
        // An attach error arrives asynchronously. The sync brings it in while CatchAttachError is
        // still installed, and the server has dealt with the attach before the segment is marked
        // for removal below.
        XSync(FDpy, False);
        XSetErrorHandler(old);
        attached = !g_attachFailed;
      }
      // Marked for removal at once: the segment goes with the last detach, a crash included.
      if (info->shmid >= 0) shmctl(info->shmid, IPC_RMID, nullptr);
      if (!attached) {
        if (info->shmaddr) shmdt(info->shmaddr);
        FImage->data = nullptr;
        XDestroyImage(FImage);
        FImage = nullptr;
      }
    }
    // A failed attach has cleared FImage, which turns sharing off and leads to the private image
    // below.
    FShared = FImage != nullptr;
  }
  if (!FImage) {
    FImage = XCreateImage(FDpy, visual, depth, ZPixmap, 0, nullptr, w, h, 32, 0);
    if (!FImage) return "cannot make an image of " + std::to_string(w) + " x " + std::to_string(h);
    FImage->data = static_cast<char*>(std::calloc(static_cast<size_t>(FImage->bytes_per_line), h));
    if (!FImage->data) {
      XDestroyImage(FImage);
      FImage = nullptr;
      return "out of memory for the window's image";
    }
  }
  // Frames are 0xAARRGGBB words: the image must be laid out the same way.
  if (FImage->bits_per_pixel != 32 || FImage->red_mask != 0xff0000 || FImage->green_mask != 0xff00 ||
      FImage->blue_mask != 0xff || FImage->byte_order != LSBFirst) {
    Release();
    return "the display's pixel layout is not 32-bit xRGB";
  }
  std::memset(FImage->data, 0, static_cast<size_t>(FImage->bytes_per_line) * h);
  FSurface = SDL_CreateRGBSurfaceWithFormatFrom(FImage->data, w, h, 32, FImage->bytes_per_line,
                                                SDL_PIXELFORMAT_RGB888);
  if (!FSurface) {
    Release();
    return std::string("cannot wrap the window's image: ") + SDL_GetError();
  }
  FW = w;
  FH = h;
  return {};
}

void TShmImage::Put(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // The offset moves only the destination: with (1920, 0), a rectangle at (10, 20) is read from
  // (10, 20) of the image and lands at (1930, 20).
  const int dx = x + FOffsetX, dy = y + FOffsetY;
  if (FShared)
    XShmPutImage(FDpy, FWindow, static_cast<GC>(FGc), FImage, x, y, dx, dy, w, h, False);
  else
    XPutImage(FDpy, FWindow, static_cast<GC>(FGc), FImage, x, y, dx, dy, w, h);
  // The root shows its background again where it changed.
  if (FExpose) XClearArea(FDpy, FExpose, dx, dy, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
}

void TShmImage::Update(const SDL_Rect* rects, int count) {
  if (!FImage) return;
  for (int i = 0; i < count; ++i) Put(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
  XFlush(FDpy);
}

void TShmImage::UpdateAll() {
  if (!FImage) return;
  Put(0, 0, FW, FH);
  XFlush(FDpy);
}

}  // namespace lumi
