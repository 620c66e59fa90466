/*
 * Parses window ids strictly and asks the X server about a window, so that a bad id gives an
 * answer instead of ending the process. The one-shot and the repeated query share one helper and
 * differ in how long their connection lives. Xlib's error handler is process-wide: the helper
 * swaps in its own for the length of a question, then restores the one it found.
 */
#include "platform/uX11Window.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>


namespace lumi {

static std::optional<uint64_t> ParseDigits(const std::string& digits, int base) {
  if (digits.empty()) return std::nullopt;
  // strtoull alone would accept leading blanks, a sign or trailing text, so each character is
  // checked first.
  for (char c : digits) {
    const bool ok = base == 10 ? (c >= '0' && c <= '9')
                               : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!ok) return std::nullopt;
  }
  // strtoull leaves errno alone on success, so an old ERANGE would be taken for an overflow.
  errno = 0;
  const unsigned long long v = std::strtoull(digits.c_str(), nullptr, base);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<uint64_t>(v);
}

std::optional<uint64_t> ParseDecimalId(const std::string& text) { return ParseDigits(text, 10); }

std::optional<uint64_t> ParseWindowId(const std::string& text) {
  // A bare "0x" is too short for this branch and fails as decimal at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return ParseDigits(text.substr(2), 16);
  return ParseDigits(text, 10);
}

namespace {
bool g_xError = false;
int CatchXError(Display*, XErrorEvent*) {
  g_xError = true;
  return 0;
}
XErrorHandler g_passOn = nullptr;
int IgnoreVanished(Display* dpy, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
  return g_passOn ? g_passOn(dpy, e) : 0;
}
}  // namespace

void TolerateVanishedWindows() {
  XErrorHandler old = XSetErrorHandler(IgnoreVanished);
  // On a second call the handler found is IgnoreVanished itself; storing it would make it call
  // itself without end.
  if (old != IgnoreVanished) g_passOn = old;
}

static TX11WindowInfo Query(Display* dpy, uint64_t id) {
  TX11WindowInfo info;
  if (!dpy) return info;
  // Errors of earlier requests go to the previous handler first, so they do not count against this
  // id.
  XSync(dpy, False);
  g_xError = false;
  auto old = XSetErrorHandler(CatchXError);
  XWindowAttributes a{};
  const Status ok = id != 0 ? XGetWindowAttributes(dpy, static_cast<Window>(id), &a) : 0;
  XSync(dpy, False);
  XSetErrorHandler(old);
  if (ok && !g_xError) {
    info.Exists = true;
    info.Viewable = a.map_state == IsViewable;
    info.Width = a.width;
    info.Height = a.height;
  }
  return info;
}

TX11WindowInfo QueryX11Window(uint64_t id) {
  Display* dpy = XOpenDisplay(nullptr);
  const TX11WindowInfo info = Query(dpy, id);
  if (dpy) XCloseDisplay(dpy);
  return info;
}

TX11Watch::TX11Watch() : FDisplay(XOpenDisplay(nullptr)) {}
TX11Watch::~TX11Watch() {
  if (FDisplay) XCloseDisplay(static_cast<Display*>(FDisplay));
}
TX11WindowInfo TX11Watch::Query(uint64_t id) { return lumi::Query(static_cast<Display*>(FDisplay), id); }

SDL_Window* TakeForeignWindow(uint64_t id) {
  // SDL takes a platform handle as a pointer; on X11 that is the window id itself.
  return SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
}

uint64_t X11RootWindow() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 0;
  const uint64_t root = DefaultRootWindow(dpy);
  XCloseDisplay(dpy);
  return root;
}

uint64_t XssTargetWindow() {
  if (const char* env = std::getenv("XSCREENSAVER_WINDOW")) {
    if (auto id = ParseWindowId(env)) return *id;
  }
  return X11RootWindow();
}

}  // namespace lumi
