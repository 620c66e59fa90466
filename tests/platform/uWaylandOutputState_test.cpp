// The Wayland wallpaper's decisions that need no compositor: the buffer an output gets
// (always its physical size, whatever the scale and turn), when an output may draw or
// counts as stalled, and which outputs fullscreen or maximized windows cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uWaylandDesktop.h"
#include "platform/uWaylandOutputState.h"

namespace lumi {
namespace {

struct TPlanCase {
  const char* What;
  int LogicalW, LogicalH, Scale, ModeW, ModeH, Transform;
  bool Viewporter;
  TWlBufferPlan Want;
};

TEST(WaylandBufferPlan, TheBufferIsAtThePhysicalSize) {
  const TPlanCase cases[] = {
      {"scale 1, viewporter", 1920, 1080, 1, 1920, 1080, 0, true, {1920, 1080, 1, true, 1920, 1080}},
      {"scale 2, viewporter: the mode, shown at the logical size", 960, 540, 2, 1920, 1080, 0, true,
       {1920, 1080, 1, true, 960, 540}},
      // A fractional scale of 1.5: wl_output says 2, the mode is the truth.
      {"scale 1.5, viewporter", 1280, 720, 2, 1920, 1080, 0, true, {1920, 1080, 1, true, 1280, 720}},
      {"turned a quarter (90), viewporter: the sides swap", 540, 960, 2, 1920, 1080, 1, true,
       {1080, 1920, 1, true, 540, 960}},
      {"turned half (180), viewporter: no swap", 960, 540, 2, 1920, 1080, 2, true, {1920, 1080, 1, true, 960, 540}},
      {"flipped and turned (270), viewporter", 540, 960, 2, 1920, 1080, 7, true, {1080, 1920, 1, true, 540, 960}},
      {"scale 2, no viewporter: logical times scale, buffer_scale 2", 960, 540, 2, 1920, 1080, 0, false,
       {1920, 1080, 2, false, 960, 540}},
      {"mode not known yet, viewporter: logical times scale", 960, 540, 2, 0, 0, 0, true,
       {1920, 1080, 2, false, 960, 540}},
      {"a scale below 1 counts as 1", 800, 600, 0, 0, 0, 0, false, {800, 600, 1, false, 800, 600}},
  };
  for (const TPlanCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TWlBufferPlan got = PlanWlBuffer(c.LogicalW, c.LogicalH, c.Scale, c.ModeW, c.ModeH, c.Transform, c.Viewporter);
    EXPECT_EQ(got.Width, c.Want.Width);
    EXPECT_EQ(got.Height, c.Want.Height);
    EXPECT_EQ(got.BufferScale, c.Want.BufferScale);
    EXPECT_EQ(got.UseViewport, c.Want.UseViewport);
    EXPECT_EQ(got.LogicalWidth, c.Want.LogicalWidth);
    EXPECT_EQ(got.LogicalHeight, c.Want.LogicalHeight);
  }
}

TEST(WaylandFramePacer, DrawsAfterTheCallbackAndStallsWithoutIt) {
  TWlFramePacer p(1000);
  EXPECT_TRUE(p.Due(true)) << "nothing presented yet: the first frame may be drawn";
  EXPECT_FALSE(p.Due(false)) << "no free buffer";
  p.Presented(5000);
  EXPECT_FALSE(p.Due(true));
  EXPECT_FALSE(p.Stalled(5999));
  EXPECT_TRUE(p.Stalled(6000));
  p.CallbackCame();
  EXPECT_TRUE(p.Due(true));
  EXPECT_FALSE(p.Stalled(9000)) << "nothing awaited, nothing overdue";
  // The tick counter wraps like the original's; the limit holds across the wrap.
  p.Presented(0xFFFFFF00u);
  EXPECT_FALSE(p.Stalled(0x00000100u));
  EXPECT_TRUE(p.Stalled(0x00000300u));
  // A configure wants a commit even while a callback is awaited (a hidden surface resized).
  p.Reconfigured();
  EXPECT_TRUE(p.Due(true));
}

TEST(ToplevelCover, FullscreenOrMaximizedWindowsCoverTheirOutputs) {
  TToplevelCover c;
  int a, b;  // two windows, named by address as the protocol objects are
  c.Opened(&a);
  c.EnteredOutput(&a, 1);
  c.States(&a, /*fullscreen*/ true, false, false);
  EXPECT_FALSE(c.Covered(1)) << "changes count from the window's done";
  c.Done(&a);
  EXPECT_TRUE(c.Covered(1));
  EXPECT_FALSE(c.Covered(2));

  c.Opened(&b);
  c.EnteredOutput(&b, 2);
  c.States(&b, false, /*maximized*/ true, false);
  c.Done(&b);
  EXPECT_TRUE(c.Covered(2));
  c.States(&b, false, true, /*minimized*/ true);
  c.Done(&b);
  EXPECT_FALSE(c.Covered(2)) << "a minimized window covers nothing";

  // Moving to another output moves the cover with it.
  c.LeftOutput(&a, 1);
  c.EnteredOutput(&a, 2);
  c.Done(&a);
  EXPECT_FALSE(c.Covered(1));
  EXPECT_TRUE(c.Covered(2));
  c.States(&a, false, false, false);
  c.Done(&a);
  EXPECT_FALSE(c.Covered(2)) << "left fullscreen";

  c.States(&a, true, false, false);
  c.Done(&a);
  c.OutputGone(2);
  EXPECT_FALSE(c.Covered(2));
  c.EnteredOutput(&a, 3);
  c.Done(&a);
  c.Closed(&a);
  EXPECT_FALSE(c.Covered(3)) << "a closed window covers nothing";
}

TEST(WaylandDesktop, NoLayerShellMessageNamesTheProtocolAndTheWayOut) {
  for (bool x11 : {false, true}) {
    SCOPED_TRACE(x11 ? "with DISPLAY" : "without DISPLAY");
    const std::string m = NoLayerShellMessage(x11);
    EXPECT_NE(m.find("zwlr_layer_shell_v1"), std::string::npos) << m;
    EXPECT_NE(m.find("sway"), std::string::npos) << m;
    EXPECT_NE(m.find("XWayland"), std::string::npos) << m;
  }
}

TEST(WaylandDesktop, TheWallpaperGoesWhereItCanBeShown) {
  struct TCase {
    TWaylandLack Lack;
    bool X11;
    TWallpaperRoute Want;
  } cases[] = {
      {TWaylandLack::None, false, TWallpaperRoute::wrWayland},
      {TWaylandLack::None, true, TWallpaperRoute::wrWayland},  // sway with XWayland: still layer shell
      {TWaylandLack::NoLayerShell, true, TWallpaperRoute::wrX11},  // GNOME: through XWayland
      {TWaylandLack::NoLayerShell, false, TWallpaperRoute::wrNone},  // weston without XWayland
      {TWaylandLack::NoCompositor, true, TWallpaperRoute::wrX11},  // a plain X11 session
      {TWaylandLack::NoCompositor, false, TWallpaperRoute::wrNone},
      {TWaylandLack::NoBasics, true, TWallpaperRoute::wrX11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Lack) * 10 + c.X11);
    EXPECT_EQ(ChooseWallpaperRoute(c.Lack, c.X11), c.Want);
  }
}

TEST(WaylandDesktop, OpenWithoutACompositorSaysSo) {
  const char* saved = std::getenv("WAYLAND_DISPLAY");
  const std::string keep = saved ? saved : "";
  TWaylandLack lack;
  std::string message;
  ::setenv("WAYLAND_DISPLAY", "lumi-no-such-compositor", 1);
  EXPECT_EQ(TWaylandDesktop::Open(lack, message), nullptr);
  EXPECT_EQ(lack, TWaylandLack::NoCompositor);
  EXPECT_NE(message.find("lumi-no-such-compositor"), std::string::npos) << message;
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(TWaylandDesktop::Open(lack, message), nullptr);
  EXPECT_EQ(lack, TWaylandLack::NoCompositor);
  if (saved) ::setenv("WAYLAND_DISPLAY", keep.c_str(), 1);
}

}  // namespace
}  // namespace lumi
