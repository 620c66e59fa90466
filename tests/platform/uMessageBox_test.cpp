// Where the player tells a person why it cannot go on, per kind of run.
#include "platform/uMessageBox.h"

#include <gtest/gtest.h>

namespace lumi {
namespace {

TEST(MessageBox, OnlyAProgramWindowGetsABox) {
  struct Case {
    TMessageSurface where;
    bool drawn, boxWhenWanted;
  } cases[] = {
      {TMessageSurface::msNoWindow, false, false},
      {TMessageSurface::msFullScreen, true, false},      // nobody could answer it
      {TMessageSurface::msForeignWindow, true, false},   // xscreensaver ends us by a signal
      {TMessageSurface::msPreview, true, false},
      {TMessageSurface::msProgramWindow, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.where));
    const TMessageShow wanted = DecideMessageShow(c.where, true);
    EXPECT_EQ(wanted.DrawInWindow, c.drawn);
    EXPECT_EQ(wanted.Box, c.boxWhenWanted);
    EXPECT_FALSE(DecideMessageShow(c.where, false).Box);
  }
}

}  // namespace
}  // namespace lumi
