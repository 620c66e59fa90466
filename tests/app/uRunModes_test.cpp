#include <gtest/gtest.h>

#include "app/uRunModes.h"

namespace lumi {
namespace {

struct ModeCase {
  const char* firstArg;
  bool programIsExe;
  TRunMode expected;
};

TEST(RunModes, TableFirstMatchingRowWins) {
  const ModeCase cases[] = {
      {"/a", false, TRunMode::rmPassword},
      {"a", true, TRunMode::rmPassword},
      {"-A", false, TRunMode::rmPassword},
      {"ab", false, TRunMode::rmNothing},   // first two characters are AB
      {"ab", true, TRunMode::rmPlay},
      {"/p", false, TRunMode::rmPreview},
      {"-P", true, TRunMode::rmPreview},     // preview wins over the .EXE row
      {"p", false, TRunMode::rmPreview},
      {"/s", false, TRunMode::rmPlay},
      {"s", false, TRunMode::rmPlay},
      {"-S", false, TRunMode::rmPlay},
      {"/Sxyz", false, TRunMode::rmPlay},
      {"/S1", false, TRunMode::rmPlay},
      {"", false, TRunMode::rmSettings},
      {"", true, TRunMode::rmPlay},
      {"/c", false, TRunMode::rmSettings},
      {"/c:1234", false, TRunMode::rmSettings},
      {"-C", false, TRunMode::rmSettings},
      {"c", false, TRunMode::rmSettings},
      {"/c", true, TRunMode::rmPlay},        // the extension wins over mode C
      {"/x", false, TRunMode::rmNothing},
      {"//s", false, TRunMode::rmNothing},
      {"\xE9s", false, TRunMode::rmNothing},  // only ASCII letters change case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("arg '") + c.firstArg + "' exe " + (c.programIsExe ? "yes" : "no"));
    EXPECT_EQ(SelectMode(MakeModeArg(c.firstArg), c.programIsExe), c.expected);
  }
}

TEST(RunModes, ModeAndHandleArgs) {
  EXPECT_EQ(MakeModeArg("/c:1234"), "/C");
  EXPECT_EQ(MakeModeArg(""), "");
  EXPECT_EQ(MakeModeArg("s"), "S");
  EXPECT_EQ(MakeModeArg("\xe4x"), "\xe4X");
  EXPECT_EQ(MakeHandleArg("0x1ab"), "0X1AB");
}

TEST(RunModes, ProgramExtensionAndWindowedMode) {
  EXPECT_TRUE(ProgramIsExe("/opt/Lake.exe"));
  EXPECT_TRUE(ProgramIsExe("/opt/Lake.EXE"));
  EXPECT_FALSE(ProgramIsExe("/opt/Lake.scr"));
  EXPECT_FALSE(ProgramIsExe("/opt/exe/lumivale"));
  EXPECT_FALSE(ProgramIsExe("/opt/Lake.exe.scr"));

  EXPECT_TRUE(DecideWindowedMode(true, ""));
  EXPECT_TRUE(DecideWindowedMode(true, "/s"));
  EXPECT_TRUE(DecideWindowedMode(true, "/x/Lake.exe"));
  EXPECT_FALSE(DecideWindowedMode(true, "/x/Lake.Scr"));
  EXPECT_FALSE(DecideWindowedMode(false, ""));

  EXPECT_TRUE(IsDevelopmentPlayer("/build/lumivale"));
  EXPECT_TRUE(IsDevelopmentPlayer("/build/StandAloneScr.exe"));
  EXPECT_FALSE(IsDevelopmentPlayer("/build/standalonescr.exe"));
  EXPECT_FALSE(IsDevelopmentPlayer("/build/Lake.scr"));
}

TEST(RunModes, LaunchDecisions) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    bool firstArgIsFile;
    TRunMode mode;
    const char* source;
    bool windowed;
  } cases[] = {
      {"/s/Sea.scr", {}, false, TRunMode::rmSettings, "/s/Sea.scr", false},
      {"/s/Sea.scr", {"/s"}, false, TRunMode::rmPlay, "/s/Sea.scr", false},
      {"/s/Sea.exe", {}, false, TRunMode::rmPlay, "/s/Sea.exe", true},
      {"/s/Sea.exe", {"/c"}, false, TRunMode::rmPlay, "/s/Sea.exe", true},
      {"/s/Sea.exe", {"/p", "123"}, false, TRunMode::rmPreview, "/s/Sea.exe", true},
      // The development player plays the bundle of the file it is given.
      {"/d/StandAloneScr.exe", {"/x/Lake.scr"}, true, TRunMode::rmPlay, "/x/Lake.scr", false},
      {"/d/StandAloneScr.exe", {"/x/Lake.exe"}, true, TRunMode::rmPlay, "/x/Lake.exe", true},
      {"/d/lumivale", {"/x/Lake.SCR"}, true, TRunMode::rmPlay, "/x/Lake.SCR", false},
      {"/d/lumivale", {"/x/Lake.exe"}, true, TRunMode::rmPlay, "/x/Lake.exe", true},
      {"/d/lumivale", {}, false, TRunMode::rmSettings, "/d/lumivale", false},
      {"/d/lumivale", {"/x/missing.scr"}, false, TRunMode::rmNothing, "/d/lumivale", false},
      {"/d/lumivale", {"/s"}, false, TRunMode::rmPlay, "/d/lumivale", false},
      // A built copy with another name is not the development player.
      {"/d/Lake.scr", {"/x/Other.exe"}, true, TRunMode::rmNothing, "/d/Lake.scr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.program << " " << (c.args.empty() ? "" : c.args[0]));
    const TLaunch l = DecideLaunch(c.program, c.args, c.firstArgIsFile);
    EXPECT_EQ(l.Mode, c.mode);
    if (l.Mode == TRunMode::rmPlay) {
      EXPECT_EQ(l.BundleSource, c.source);
      EXPECT_EQ(l.WindowedMode, c.windowed);
    }
  }
  EXPECT_EQ(DecideLaunch("/s/Sea.scr", {"/p", "0x1a"}, false).HandleArg, "0X1A");
}

TEST(RunModes, XscreensaverOptions) {
  using V = std::vector<std::string>;
  auto kind = [](const V& v) { return ParseXssOptions(v).Kind; };
  EXPECT_EQ(kind({}), TXssKind::xkNone);
  EXPECT_EQ(kind({"/s"}), TXssKind::xkNone);
  EXPECT_EQ(kind({"-root"}), TXssKind::xkRoot);
  EXPECT_EQ(kind({"--root"}), TXssKind::xkRoot);
  EXPECT_EQ(kind({"-window"}), TXssKind::xkWindow);
  EXPECT_EQ(kind({"--window"}), TXssKind::xkWindow);
  EXPECT_EQ(kind({"--help"}), TXssKind::xkHelp);
  EXPECT_EQ(kind({"-h"}), TXssKind::xkHelp);

  const TXssOptions idWins = ParseXssOptions({"-root", "--window-id", "0x2a", "-window"});
  EXPECT_EQ(idWins.Kind, TXssKind::xkWindowId);
  EXPECT_EQ(idWins.WindowId, 42u);
  EXPECT_EQ(ParseXssOptions({"-window-id", "77"}).WindowId, 77u);

  const TXssOptions bad = ParseXssOptions({"-window-id", "abc"});
  EXPECT_EQ(bad.Kind, TXssKind::xkBadWindowId);
  EXPECT_EQ(bad.BadText, "abc");
  EXPECT_EQ(kind({"-window-id"}), TXssKind::xkBadWindowId);
}

TEST(RunModes, HelpListsBothStyles) {
  const std::string h = HelpText("lumivale");
  for (const char* opt : {"/s", "/p", "/c", "/a", "-window-id", "-root", "-window"}) {
    SCOPED_TRACE(opt);
    EXPECT_NE(h.find(opt), std::string::npos);
  }
}

}  // namespace
}  // namespace lumi
