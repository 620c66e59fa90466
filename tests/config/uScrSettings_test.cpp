#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "config/uScrSettings.h"
#include "support/uTestSecondUser.h"

namespace lumi {
namespace {

TEST(ScrSettings, FileNameBesideTheProgram) {
  struct Case {
    const char* program;
    const char* expected;
  } cases[] = {
      {"/opt/saver/Sea.scr", "/opt/saver/Sea.ini"},
      {"/opt/saver/My.Sea.scr", "/opt/saver/My.Sea.ini"},
      {"/opt/saver/Sea", "/opt/saver/.ini"},  // no dot: the name part is empty
      {"/opt/saver/Sea.exe", "/opt/saver/Sea.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(SettingsFilePathFor(c.program, true, "/x", "/home/u"), c.expected);
  }
}

TEST(ScrSettings, ReadOnlyFolderUsesTheConfigHome) {
  EXPECT_EQ(SettingsFilePathFor("/usr/lib/saver/My.Sea.scr", false, "/home/u/.cfg", "/home/u"),
            "/home/u/.cfg/lumivale/My.Sea.ini");
  // An unset or relative XDG_CONFIG_HOME falls back to ~/.config.
  EXPECT_EQ(SettingsFilePathFor("/usr/lib/saver/Sea.scr", false, "", "/home/u"),
            "/home/u/.config/lumivale/Sea.ini");
  EXPECT_EQ(SettingsFilePathFor("/usr/lib/saver/Sea.scr", false, "rel", "/home/u"),
            "/home/u/.config/lumivale/Sea.ini");
}

// Without a home the settings never go to the shared temporary folder, where another user
// could have made the folders or a link that takes the dialog's write elsewhere.
TEST(ScrSettings, NoHomeKeepsTheSettingsBesideTheProgram) {
  for (const char* home : {"", "relative/home"}) {
    SCOPED_TRACE(home);
    EXPECT_EQ(SettingsFilePathFor("/usr/lib/saver/Sea.scr", false, "", home), "/usr/lib/saver/Sea.ini");
  }
  // An absolute XDG_CONFIG_HOME still counts without a home.
  EXPECT_EQ(SettingsFilePathFor("/usr/lib/saver/Sea.scr", false, "/cfg", ""), "/cfg/lumivale/Sea.ini");
}

// A second user whose environment has no HOME: the settings go to that user's home as the
// password database gives it.
TEST(ScrSettings, NoHomeVariableTakesTheHomeOfTheAccount) {
  test::TSecondUser other;
  if (!other.Ready()) GTEST_SKIP() << other.Reason();
  const std::string expected = other.Home() + "/.config/lumivale/Sea.ini";
  EXPECT_TRUE(other.AsUser([&] {
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string path = SettingsFilePath("/usr/lib/lumivale-absent/Sea.scr");
    if (path == expected) return true;
    std::fprintf(stderr, "settings path %s, expected %s\n", path.c_str(), expected.c_str());
    return false;
  }));
}

class ScrSettingsFile : public ::testing::Test {
protected:
  // One file per test: ctest runs the tests of this fixture in parallel processes.
  std::string path = std::string(LUMI_BINARY_DIR) + "/scr_settings_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
  void Write(const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(ScrSettingsFile, MissingFileGivesDefaults) {
  std::remove(path.c_str());
  for (bool music : {false, true}) {
    SCOPED_TRACE(music);
    const TScrSettings s = ReadScrSettings(path, music);
    EXPECT_EQ(s.Speed, 100);
    EXPECT_TRUE(s.Stretch);
    EXPECT_FALSE(s.Proportional);
    EXPECT_TRUE(s.Sound);
    EXPECT_EQ(s.Music, music);  // the bundle header decides
    EXPECT_FALSE(s.ShowClock);
    EXPECT_EQ(s.ClockPos, 1);
  }
}

TEST_F(ScrSettingsFile, ValuesAndReadRules) {
  Write("[Config]\r\nSpeed=150\r\nStretch=0\r\nProportional=7\r\nSound=no\r\nMusic=0\r\n"
        "ShowClock=1\r\nClockPos=258\r\n");
  const TScrSettings s = ReadScrSettings(path, true);
  EXPECT_EQ(s.Speed, 150);
  EXPECT_FALSE(s.Stretch);
  EXPECT_TRUE(s.Proportional);  // any non-zero integer is true
  EXPECT_TRUE(s.Sound);         // unparsable: the default
  EXPECT_FALSE(s.Music);        // the file overrides the header
  EXPECT_TRUE(s.ShowClock);
  EXPECT_EQ(s.ClockPos, 2);     // low 8 bits of 258
}

TEST_F(ScrSettingsFile, ClockCorners) {
  struct Case {
    const char* value;
    int expected;
  } cases[] = {{"0", 0}, {"2", 2}, {"3", 3}, {"258", 2}, {"256", 0}, {"4", 1}, {"-1", 1}, {"x", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Write(std::string("[config]\nclockpos=") + c.value + "\n");
    EXPECT_EQ(ReadScrSettings(path, false).ClockPos, c.expected);
  }
}

// A hostile settings file (a link to /dev/zero, a pipe, a huge file) gives the defaults at
// once: the player neither blocks nor grows while reading it.
TEST_F(ScrSettingsFile, HostileFilesGiveTheDefaultsAtOnce) {
  struct Case {
    const char* Name;
    std::function<void(const std::string&)> Plant;
  } cases[] = {
      {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"above 1 MB", [](const std::string& p) {
         std::ofstream(p, std::ios::binary) << "[Config]\r\nSpeed=7\r\n" << std::string(kMaxSettingsFileSize, ';');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::remove(path.c_str());
    c.Plant(path);
    const TScrSettings s = ReadScrSettings(path, false);
    EXPECT_EQ(s.Speed, 100);
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace lumi
