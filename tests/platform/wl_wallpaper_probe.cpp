// A wallpaper on every Wayland output through platform/uWaylandDesktop, for the script
// tests (tests/platform/wayland_wallpaper_test.sh). Each output's buffer shows a known
// scene, written in place and presented by changed rectangles as the player does:
//   - the whole buffer 0x2060A0;
//   - in the top-left 64 x 64 pixels, columns of single buffer pixels, white on even x,
//     black on odd x (a buffer smaller than the output's physical size would show them
//     doubled);
//   - a 32 x 32 square 0xE02020 moving right along the rows from H/2, restored behind
//     itself each frame (a stale buffer would leave a trail).
// It prints to stdout, a line each:
//   output NAME WxH scale S logical LWxLH   an output's buffers were made, or it changed
//   shown NAME                              the first frame on those buffers was presented
//   paused NAME stalled|covered             resumed NAME
//   gone NAME
// --ignore-cover keeps drawing on outputs that windows cover, so that only the stopped
// frame callbacks can pause it. Ends on SIGTERM or SIGINT (status 0), after --frames N presents, or at once with the
// Wayland desktop's message (status 2 when the compositor has no layer shell, 1 else).
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/uTickClock.h"
#include "platform/uWaylandDesktop.h"

using namespace lumi;

namespace {

volatile sig_atomic_t gStop = 0;

constexpr uint32_t kBase = 0x2060A0, kSquare = 0xE02020;
constexpr int kStripes = 64, kSide = 32;

struct TProbeOutput {
  std::string Name;
  int Width = 0, Height = 0, Scale = 0, LogicalWidth = 0, LogicalHeight = 0;
  int SquareX = -1;  // where the square was drawn last; -1: nothing drawn on these buffers
  bool Paused = false;
  bool Shown = false;
};

void Fill(const TWlFrame& f, const TRect& r, uint32_t c) {
  for (int y = r.Top; y < r.Bottom; ++y) std::fill_n(f.Pixels + size_t(y) * f.StridePixels + r.Left, r.Right - r.Left, c);
}

TRect SquareAt(int x, int h) { return TRect{x, h / 2, x + kSide, std::min(h, h / 2 + kSide)}; }

// One frame of the scene: all of it on fresh buffers, else the square's old and new places.
void DrawFrame(TWaylandDesktop& desk, TWlOutputId id, TProbeOutput& o, uint32_t now) {
  TWlFrame f = desk.BeginFrame(id);
  if (!f.Pixels) return;
  std::vector<TRect> changed;
  const int span = std::max(1, f.Width - kSide);
  if (f.Fresh || o.SquareX < 0) {
    Fill(f, TRect{0, 0, f.Width, f.Height}, kBase);
    for (int y = 0; y < std::min(kStripes, f.Height); ++y)
      for (int x = 0; x < std::min(kStripes, f.Width); ++x) f.Pixels[size_t(y) * f.StridePixels + x] = (x & 1) ? 0 : 0xFFFFFF;
    changed.push_back(TRect{0, 0, f.Width, f.Height});
    o.SquareX = 0;
  } else {
    const TRect old = SquareAt(o.SquareX, f.Height);
    Fill(f, old, kBase);
    changed.push_back(old);
    o.SquareX = (o.SquareX + 8) % span;
  }
  // The square stays clear of the stripes so that both can be checked.
  if (o.SquareX < kStripes && f.Height / 2 < kStripes) o.SquareX = kStripes;
  const TRect now_ = SquareAt(o.SquareX, f.Height);
  Fill(f, now_, kSquare);
  changed.push_back(now_);
  desk.Present(id, changed, now);
  if (!o.Shown) {
    o.Shown = true;
    std::printf("shown %s\n", o.Name.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  long maxFrames = -1;
  int fps = 30;
  bool ignoreCover = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--ignore-cover")) ignoreCover = true;
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
      maxFrames = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--fps") && i + 1 < argc)
      fps = std::max(1, std::atoi(argv[++i]));
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  struct sigaction sa {};
  sa.sa_handler = [](int) { gStop = 1; };
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  TWaylandLack lack;
  std::string message;
  auto desk = TWaylandDesktop::Open(lack, message);
  if (!desk) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return lack == TWaylandLack::NoLayerShell ? 2 : 1;
  }
  std::map<TWlOutputId, TProbeOutput> outs;
  const uint32_t period = 1000 / uint32_t(fps);
  uint32_t nextDue = GetTickCount();
  long frames = 0, wakeups = 0;
  const uint32_t started = nextDue;
  auto lost = [&] {
    std::fprintf(stderr, "%s\n", desk->Error().c_str());
    return 1;
  };
  while (!gStop && (maxFrames < 0 || frames < maxFrames)) {
    // What came while asleep.
    if (!desk->Wait(0)) return lost();
    const uint32_t now = GetTickCount();
    const auto infos = desk->Outputs(now);
    if (desk->TakeLayoutChange()) {
      std::map<TWlOutputId, TProbeOutput> kept;
      for (const auto& i : infos) {
        TProbeOutput o = outs.count(i.Id) ? outs[i.Id] : TProbeOutput{};
        o.Name = i.Name;
        if (i.Ready && (o.Width != i.Width || o.Height != i.Height || o.Scale != i.Scale ||
                        o.LogicalWidth != i.LogicalWidth || o.LogicalHeight != i.LogicalHeight)) {
          std::printf("output %s %dx%d scale %d logical %dx%d\n", i.Name.c_str(), i.Width, i.Height, i.Scale,
                      i.LogicalWidth, i.LogicalHeight);
          if (o.Width != i.Width || o.Height != i.Height) {
            o.SquareX = -1;
            o.Shown = false;
          }
          o.Width = i.Width;
          o.Height = i.Height;
          o.Scale = i.Scale;
          o.LogicalWidth = i.LogicalWidth;
          o.LogicalHeight = i.LogicalHeight;
        }
        kept[i.Id] = o;
      }
      for (const auto& [id, o] : outs)
        if (!kept.count(id)) std::printf("gone %s\n", o.Name.c_str());
      outs.swap(kept);
    }
    bool playing = false;
    const bool due = int32_t(now - nextDue) >= 0;
    for (const auto& i : infos) {
      if (!outs.count(i.Id) || !i.Ready) continue;
      TProbeOutput& o = outs[i.Id];
      const bool covered = i.Covered && !ignoreCover;
      const bool paused = i.Stalled || covered;
      if (paused != o.Paused) {
        o.Paused = paused;
        if (paused)
          std::printf("paused %s %s\n", i.Name.c_str(), covered ? "covered" : "stalled");
        else
          std::printf("resumed %s\n", i.Name.c_str());
      }
      if (paused) continue;
      if (i.Due && due) {
        DrawFrame(*desk, i.Id, o, now);
        ++frames;
      }
      playing = true;
    }
    if (due) nextDue = now + period;
    // The presents go out now, not after the sleep.
    if (!desk->Wait(0)) return lost();
    if (playing) {
      // Asleep until the next frame and deaf to the connection meanwhile, so that a frame
      // callback costs no wake-up of its own: one wake-up a frame. An output whose callback
      // is overdue is seen stalled at one of these wake-ups.
      const int32_t left = int32_t(nextDue - GetTickCount());
      if (left > 0) ::poll(nullptr, 0, left);
    } else if (!desk->Wait(-1)) {
      // Nothing playing: only the connection wakes it.
      return lost();
    }
    ++wakeups;
  }
  std::fprintf(stderr, "wakeups %ld frames %ld in %u ms\n", wakeups, frames, unsigned(GetTickCount() - started));
  return 0;
}
