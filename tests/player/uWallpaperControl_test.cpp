/*
 * Checks the one-line text form of a wallpaper play command, through EncodePlayCommand and back
 * through DecodePlayCommand. A command is the word play followed by tab-separated name=value
 * fields; both paths are required and options may be left out. Input that cannot be used gives an
 * empty optional from either function.
 */
#include <gtest/gtest.h>

#include "player/uWallpaperControl.h"

namespace lumi {
namespace {

TEST(WallpaperControl, APlayCommandCarriesThePathsAndEveryOptionSet) {
  TWallpaperPlay p{"/home/u/Lake Side.scr", "/home/u/.config/lumivale/Lake Side.ini", {}};
  p.Overrides.Speed = 150;
  p.Overrides.Stretch = false;
  p.Overrides.Sound = false;
  p.Overrides.Music = true;
  p.Overrides.ClockPos = 3;
  const std::optional<std::string> line = EncodePlayCommand(p);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->find('\n'), std::string::npos);
  const std::optional<TWallpaperPlay> back = DecodePlayCommand(*line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->BundleSource, p.BundleSource);
  EXPECT_EQ(back->SettingsPath, p.SettingsPath);
  EXPECT_EQ(back->Overrides.Speed, 150);
  EXPECT_EQ(back->Overrides.Stretch, false);
  // An option that was never set must come back without a value, not as false, which would be a
  // choice of its own.
  EXPECT_FALSE(back->Overrides.Proportional.has_value());
  EXPECT_EQ(back->Overrides.Sound, false);
  EXPECT_EQ(back->Overrides.Music, true);
  EXPECT_FALSE(back->Overrides.ShowClock.has_value());
  EXPECT_EQ(back->Overrides.ClockPos, 3);
}

TEST(WallpaperControl, PathsThatDoNotFitOnOneLineAreNotSent) {
  // A tab separates fields and a line break would split the command, so a path holding one could
  // not be read back. Every value is tried in both path fields.
  for (const char* bad : {"/a\tb.scr", "/a\nb.scr", "/a\rb.scr", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(EncodePlayCommand({bad, "/s.ini", {}}));
    EXPECT_FALSE(EncodePlayCommand({"/a.scr", bad, {}}));
  }
}

TEST(WallpaperControl, BadCommandsAreRefused) {
  const char* cases[] = {
      "stop",                                              // not a play command
      "play",                                              // no file
      "play\tfile=rel.scr\tsettings=/s.ini",               // a relative path
      "play\tfile=/a.scr\tsettings=s.ini",                 // a relative settings file
      "play\tfile=/a.scr",                                 // no settings file
      "play\tfile=/a.scr\tsettings=/s.ini\tspeed=fast",    // not a number
      "play\tfile=/a.scr\tsettings=/s.ini\tspeed=9",       // out of range
      "play\tfile=/a.scr\tsettings=/s.ini\tspeed=99999999999",
      "play\tfile=/a.scr\tsettings=/s.ini\tclockpos=4",
      "play\tfile=/a.scr\tsettings=/s.ini\tstretch=yes",   // Booleans are 1 or 0
      "play\tfile=/a.scr\tsettings=/s.ini\tcolour=1",      // no such field
      "play\tfile=/a.scr\tsettings=/s.ini\tnoequals",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(DecodePlayCommand(c));
  }
  // The shortest valid command is accepted, so the cases above that extend this same text are
  // refused for the field they add.
  EXPECT_TRUE(DecodePlayCommand("play\tfile=/a.scr\tsettings=/s.ini"));
}

}  // namespace
}  // namespace lumi
