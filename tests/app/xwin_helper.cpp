// A plain X11 window for the player's script tests, standing in for a preview box or the
// window xscreensaver hands to a hack, or an application's window over the wallpaper:
// lumi_xwin WIDTH HEIGHT [--unmapped] [--at X Y] [--fullscreen] [--maximized]. Prints the
// window's id in decimal, then keeps the window until it is killed.
// lumi_xwin --close ID asks window ID to close as a window manager's close button does
// (WM_DELETE_WINDOW), then ends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  bool unmapped = false, fullscreen = false, maximized = false;
  int x = 10, y = 10;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unmapped") == 0) unmapped = true;
    else if (std::strcmp(argv[i], "--fullscreen") == 0) fullscreen = true;
    else if (std::strcmp(argv[i], "--maximized") == 0) maximized = true;
    else if (std::strcmp(argv[i], "--at") == 0 && i + 2 < argc) {
      x = std::atoi(argv[++i]);
      y = std::atoi(argv[++i]);
    }
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "lumi_xwin: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  // Grey background, so that a test can tell a painted window from an untouched one.
  const Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, w, h, 0, 0, 0x808080);
  XStoreName(dpy, win, "lumi_xwin");
  // Where it was asked to be: a window manager places it there rather than by its own rule.
  XSizeHints size{};
  size.flags = USPosition;
  size.x = x;
  size.y = y;
  XSetWMNormalHints(dpy, win, &size);
  // The state it starts in, which a window manager takes from the property at map.
  Atom states[3];
  int n = 0;
  if (fullscreen) states[n++] = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
  if (maximized) {
    states[n++] = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    states[n++] = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  }
  if (n > 0)
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), n);
  if (!unmapped) XMapWindow(dpy, win);
  XSync(dpy, False);
  std::printf("%lu\n", static_cast<unsigned long>(win));
  std::fflush(stdout);
  for (;;) pause();
}
