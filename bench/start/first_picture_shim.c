// Preloaded into a program under test (LD_PRELOAD): notes the moment of the first image put
// to the X server whose pixels are not all black, which is when a person first sees a
// picture. The moment (CLOCK_MONOTONIC, nanoseconds, as decimal text) is written once to
// the file descriptor named by LUMI_FIRST_PICTURE_FD. The put is made and the connection
// synced first, so the moment is when the X server has the pixels, not when they were
// queued.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static atomic_int noted;

// Any pixel of the put rectangle that is not black (the pad byte of 32-bit pixels does
// not count).
static int AnyColour(const XImage* im, int sx, int sy, unsigned w, unsigned h) {
  if (!im || !im->data || im->bits_per_pixel != 32) return 1;  // not ours to judge: count it
  for (unsigned y = 0; y < h; ++y) {
    const uint32_t* row = (const uint32_t*)(im->data + (size_t)(sy + (int)y) * (size_t)im->bytes_per_line) + sx;
    uint32_t any = 0;
    for (unsigned x = 0; x < w; ++x) any |= row[x];
    if (any & 0x00FFFFFFu) return 1;
  }
  return 0;
}

static void Note(Display* dpy) {
  if (atomic_exchange(&noted, 1)) return;
  XSync(dpy, False);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const char* fd = getenv("LUMI_FIRST_PICTURE_FD");
  if (!fd) return;
  char text[32];
  const int n = snprintf(text, sizeof text, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
  if (write(atoi(fd), text, (size_t)n) < 0) perror("first_picture_shim");
}

Bool XShmPutImage(Display* dpy, Drawable d, GC gc, XImage* im, int sx, int sy, int dx, int dy, unsigned w,
                  unsigned h, Bool sendEvent) {
  static Bool (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
  if (!real) real = dlsym(RTLD_NEXT, "XShmPutImage");
  const Bool r = real(dpy, d, gc, im, sx, sy, dx, dy, w, h, sendEvent);
  if (!atomic_load(&noted) && AnyColour(im, sx, sy, w, h)) Note(dpy);
  return r;
}

int XPutImage(Display* dpy, Drawable d, GC gc, XImage* im, int sx, int sy, int dx, int dy, unsigned w,
              unsigned h) {
  static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
  if (!real) real = dlsym(RTLD_NEXT, "XPutImage");
  const int r = real(dpy, d, gc, im, sx, sy, dx, dy, w, h);
  if (!atomic_load(&noted) && AnyColour(im, sx, sy, w, h)) Note(dpy);
  return r;
}
