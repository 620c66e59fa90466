// A plain X11 window for the player's script tests, standing in for a preview box or the
// window xscreensaver hands to a hack: lumi_xwin WIDTH HEIGHT [--unmapped]. Prints the
// window's id in decimal, then keeps the window until it is killed.
// lumi_xwin --close ID asks window ID to close as a window manager's close button does
// (WM_DELETE_WINDOW), then ends.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static int AskToClose(const char* id) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(std::strtoul(id, nullptr, 0));
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, e.xclient.window, False, NoEventMask, &e);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--close") == 0) return AskToClose(argv[2]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: lumi_xwin WIDTH HEIGHT [--unmapped]\n");
    return 2;
  }
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  const bool unmapped = argc > 3 && std::strcmp(argv[3], "--unmapped") == 0;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "lumi_xwin: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  // Grey background, so that a test can tell a painted window from an untouched one.
  const Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 10, 10, w, h, 0, 0, 0x808080);
  XStoreName(dpy, win, "lumi_xwin");
  if (!unmapped) XMapWindow(dpy, win);
  XSync(dpy, False);
  std::printf("%lu\n", static_cast<unsigned long>(win));
  std::fflush(stdout);
  for (;;) pause();
}
