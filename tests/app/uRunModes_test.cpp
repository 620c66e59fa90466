/*
 * Checks how a command line becomes a run: the mode it selects, the bundle played, whether in a
 * window, and the playback values that replace those of the settings file. ParseXssOptions takes
 * out the options it knows and leaves mode words and file names in Rest; MakeModeArg, SelectMode
 * and DecideLaunch are tried separately on programs and words. The table tests loop over rows that
 * share the same check lines, so SCOPED_TRACE names the row that failed.
 */
#include <gtest/gtest.h>

#include "app/uRunModes.h"

#include <regex>
#include <sstream>
#include "support/uTestFiles.h"

namespace lumi {
namespace {

struct ModeCase {
  const char* firstArg;
  bool programIsExe;
  TRunMode expected;
};

// Rows with programIsExe set show the order of the rules. Password and preview come before the
// .EXE rule; that rule comes before settings and before the refusal, so "ab" gives rmNothing on
// its own but rmPlay for an .EXE.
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
  // The hex escape ends before x, which is no hex digit, so this is a two-byte string. The byte
  // 0xE4 must come through unchanged while x is raised.
  EXPECT_EQ(MakeModeArg("\xe4x"), "\xe4X");
  EXPECT_EQ(MakeHandleArg("0x1ab"), "0X1AB");
}

TEST(RunModes, ProgramExtensionAndWindowedMode) {
  EXPECT_TRUE(ProgramIsExe("/opt/Lake.exe"));
  EXPECT_TRUE(ProgramIsExe("/opt/Lake.EXE"));
  EXPECT_FALSE(ProgramIsExe("/opt/Lake.scr"));
  EXPECT_FALSE(ProgramIsExe("/opt/exe/lumivale"));
  EXPECT_FALSE(ProgramIsExe("/opt/Lake.exe.scr"));

  // A window needs the first flag. With it set, a path ending in .scr, in whatever case, turns the
  // window off again, while "/s" or an empty argument leaves it on.
  EXPECT_TRUE(DecideWindowedMode(true, ""));
  EXPECT_TRUE(DecideWindowedMode(true, "/s"));
  EXPECT_TRUE(DecideWindowedMode(true, "/x/Lake.exe"));
  EXPECT_FALSE(DecideWindowedMode(true, "/x/Lake.Scr"));
  EXPECT_FALSE(DecideWindowedMode(false, ""));

  // The development player's name is compared with its case, unlike the extension above:
  // "StandAloneScr.exe" is accepted and "standalonescr.exe" is not.
  EXPECT_TRUE(IsDevelopmentPlayer("/build/lumivale"));
  EXPECT_TRUE(IsDevelopmentPlayer("/build/StandAloneScr.exe"));
  EXPECT_FALSE(IsDevelopmentPlayer("/build/standalonescr.exe"));
  EXPECT_FALSE(IsDevelopmentPlayer("/build/Lake.scr"));
}

TEST(RunModes, LaunchDecisions) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    // DecideLaunch is told whether the file exists, so the paths in the rows need not: with true
    // "/srv/Lake.scr" plays, with false "/srv/missing.scr" gives rmNothing.
    bool firstArgIsFile;
    TRunMode mode;
    // Compared only in rmPlay rows, like windowed below.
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
      // A missing file's path is still no mode, though it begin with "/c", "/s" or "/p".
      {"/d/lumivale", {"/check/missing.scr"}, false, TRunMode::rmNothing, "/d/lumivale", false},
      {"/d/lumivale", {"/srv/missing.scr"}, false, TRunMode::rmNothing, "/d/lumivale", false},
      {"/d/lumivale", {"/proc/missing.scr"}, false, TRunMode::rmNothing, "/d/lumivale", false},
      {"/d/lumivale", {"/c:1234"}, false, TRunMode::rmSettings, "/d/lumivale", false},
      {"/d/lumivale", {"/s"}, false, TRunMode::rmPlay, "/d/lumivale", false},
      // A file given by a path plays, whatever its first two characters look like.
      {"/d/lumivale", {"/proc/self/cwd/Lake.scr"}, true, TRunMode::rmPlay, "/proc/self/cwd/Lake.scr", false},
      {"/d/lumivale", {"/amber/Lake.exe"}, true, TRunMode::rmPlay, "/amber/Lake.exe", true},
      {"/d/lumivale", {"/srv/Lake.scr"}, true, TRunMode::rmPlay, "/srv/Lake.scr", false},
      {"/d/lumivale", {"-c"}, true, TRunMode::rmPlay, "-c", true},
      {"/d/lumivale", {"p"}, true, TRunMode::rmPlay, "p", true},
      // A built copy with another name is not the development player.
      {"/d/Lake.scr", {"/x/Other.exe"}, true, TRunMode::rmNothing, "/d/Lake.scr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.program << " " << (c.args.empty() ? "" : c.args[0]));
    // For the development player the window follows the file given, not its own name:
    // "/d/StandAloneScr.exe" with "/x/Lake.scr" gets none. The file named "-c" gets one, as it
    // does not end in .scr.
    const TLaunch l = DecideLaunch(c.program, c.args, c.firstArgIsFile);
    EXPECT_EQ(l.Mode, c.mode);
    if (l.Mode == TRunMode::rmPlay) {
      EXPECT_EQ(l.BundleSource, c.source);
      EXPECT_EQ(l.WindowedMode, c.windowed);
    }
  }
  EXPECT_EQ(DecideLaunch("/s/Sea.scr", {"/p", "0x1a"}, false).HandleArg, "0X1A");
}

// Options are taken with one dash or two. When several kinds are asked for, rank decides and not
// position: help beats version, version beats -root, and a window id beats -root and -window.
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
  EXPECT_EQ(kind({"--version"}), TXssKind::xkVersion);
  EXPECT_EQ(kind({"-version", "-root"}), TXssKind::xkVersion);
  EXPECT_EQ(kind({"-version", "--help"}), TXssKind::xkHelp);

  // The id stands between -root and -window, so taking simply the first or the last option would
  // fail. Both number forms are read: 0x2a is 2 * 16 + 10 = 42, and 77 below is decimal.
  const TXssOptions idWins = ParseXssOptions({"-root", "--window-id", "0x2a", "-window"});
  EXPECT_EQ(idWins.Kind, TXssKind::xkWindowId);
  EXPECT_EQ(idWins.WindowId, 42u);
  EXPECT_EQ(ParseXssOptions({"-window-id", "77"}).WindowId, 77u);

  const TXssOptions bad = ParseXssOptions({"-window-id", "abc"});
  EXPECT_EQ(bad.Kind, TXssKind::xkBadWindowId);
  EXPECT_EQ(bad.BadText, "abc");
  EXPECT_EQ(kind({"-window-id"}), TXssKind::xkBadWindowId);

  // The wallpaper: over -root and -window, under -window-id; the file to play and -sound
  // come along.
  EXPECT_EQ(kind({"--wallpaper"}), TXssKind::xkWallpaper);
  EXPECT_EQ(kind({"-root", "-wallpaper", "-window"}), TXssKind::xkWallpaper);
  EXPECT_EQ(kind({"-wallpaper", "-window-id", "5"}), TXssKind::xkWindowId);
  // The speed and its value are consumed, while the file name stays in Rest. Sound is false until
  // -sound is given, as the later parse shows.
  const TXssOptions wp = ParseXssOptions({"--wallpaper", "Lake.scr", "--speed", "150"});
  EXPECT_EQ(wp.Rest, V{"Lake.scr"});
  EXPECT_FALSE(wp.Sound);
  EXPECT_EQ(wp.Overrides.Speed, 150);
  EXPECT_TRUE(ParseXssOptions({"--sound", "--wallpaper"}).Sound);
  // The commands to the wallpaper that plays win over every mode; the last one counts.
  const TXssOptions stop = ParseXssOptions({"--wallpaper", "--wallpaper-pause", "-wallpaper-stop"});
  EXPECT_EQ(stop.Kind, TXssKind::xkWallpaperCommand);
  EXPECT_EQ(stop.WallpaperCommand, "stop");
  EXPECT_EQ(ParseXssOptions({"-wallpaper-resume", "-root"}).WallpaperCommand, "resume");
}

// What one run plays with: a settings file and a command line. The command line beats the
// file, option by option; the file stays as it was.
TEST(RunModes, PlaybackOptionsOverrideTheSettingsFile) {
  struct Case {
    const char* file;  // the settings file's text ("" : no file)
    std::vector<std::string> args;
    // Corners count 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right. -clock with a corner
    // also turns the clock on; -no-clock turns it off and keeps the file's corner, so kAllOn stays
    // at 3.
    TScrSettings expected;
    // What the parser leaves for the choice of mode: "/p" and "123" stay, while "-root" and
    // "-window-id" with its number are taken out.
    std::vector<std::string> rest;
  };
  // The two files hold opposite switches, and speeds and corners that differ from the defaults
  // (100 and 1), so a value from the wrong source shows. This one ends lines with CR LF, the other
  // with LF.
  const char* kAllOn = "[Config]\r\nSpeed=200\r\nStretch=1\r\nProportional=1\r\nSound=1\r\n"
                       "Music=1\r\nShowClock=1\r\nClockPos=3\r\n";
  const char* kAllOff = "[Config]\nSpeed=50\nStretch=0\nProportional=0\nSound=0\nMusic=0\n"
                        "ShowClock=0\nClockPos=0\n";
  //                    Speed Stretch Prop  Sound  Music  Clock  Pos
  const Case cases[] = {
      {kAllOn, {"/s"}, {200, true, true, true, true, true, 3}, {"/s"}},
      {kAllOn, {"/s", "--speed", "70"}, {70, true, true, true, true, true, 3}, {"/s"}},
      {kAllOn, {"-speed", "10", "/s"}, {10, true, true, true, true, true, 3}, {"/s"}},
      {kAllOn, {"-no-stretch", "-root"}, {200, false, true, true, true, true, 3}, {}},
      {kAllOn, {"--no-sound", "--no-music"}, {200, true, true, false, false, true, 3}, {}},
      {kAllOn, {"/s", "-no-clock"}, {200, true, true, true, true, false, 3}, {"/s"}},
      {kAllOn, {"-clock", "Top-Left", "/s"}, {200, true, true, true, true, true, 0}, {"/s"}},
      {kAllOff, {"--stretch", "/s"}, {50, true, false, false, false, false, 0}, {"/s"}},
      {kAllOff, {"--proportional"}, {50, false, true, false, false, false, 0}, {}},
      {kAllOff, {"--clock", "bottom-right"}, {50, false, false, false, false, true, 3}, {}},
      {kAllOff, {"--clock", "1", "-window-id", "5"}, {50, false, false, false, false, true, 1}, {}},
      // A later option beats an earlier one.
      {kAllOff, {"-stretch", "-no-stretch", "-speed", "80", "-speed", "500"},
       {500, false, false, false, false, false, 0}, {}},
      {kAllOff, {"-no-clock", "-clock", "top-right"}, {50, false, false, false, false, true, 1}, {}},
      // No file: the defaults (music as the bundle says, here on), then the command line.
      {"", {"/p", "123"}, {100, true, false, true, true, false, 1}, {"/p", "123"}},
      {"", {"-no-music", "-clock", "bottom-left"}, {100, true, false, true, false, true, 2}, {}},
  };
  test::TTempDir dir;
  const std::string ini = dir / "Lake.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (*c.file ? c.file : "(no file)") << " / "
                                    << testing::PrintToString(c.args));
    // The rows share one path, so the file of the row before must go first; otherwise a row
    // without a file would read it. On a missing file the call merely fails.
    std::remove(ini.c_str());
    if (*c.file) test::WriteFile(ini, c.file);
    const TXssOptions xss = ParseXssOptions(c.args);
    ASSERT_NE(xss.Kind, TXssKind::xkBadOption) << xss.BadText;
    EXPECT_EQ(xss.Rest, c.rest);
    // The true is the bundle's music choice, used when there is no file: the "/p" row gets Music
    // on from it, while the kAllOff rows get Music off from the file.
    const TScrSettings s = ReadScrSettings(ini, true, xss.Overrides);
    EXPECT_EQ(s.Speed, c.expected.Speed);
    EXPECT_EQ(s.Stretch, c.expected.Stretch);
    EXPECT_EQ(s.Proportional, c.expected.Proportional);
    EXPECT_EQ(s.Sound, c.expected.Sound);
    EXPECT_EQ(s.Music, c.expected.Music);
    EXPECT_EQ(s.ShowClock, c.expected.ShowClock);
    EXPECT_EQ(s.ClockPos, c.expected.ClockPos);
    // The file is read, never rewritten (nor created when missing).
    if (*c.file) EXPECT_EQ(test::ReadFile(ini), c.file);
    else EXPECT_FALSE(test::Exists(ini));
  }
}

// The speed limits show from both sides: 9 and 501 are refused, 500 here and 10 in the test above
// are taken. The word after -speed is its value even with a dash, so the message names "-50" and
// not an unknown option.
TEST(RunModes, PlaybackOptionsRefuseBadValues) {
  struct Case {
    std::vector<std::string> args;
    TXssKind kind;
    const char* named;  // what the message names
  } cases[] = {
      {{"--speed"}, TXssKind::xkBadOption, "-speed needs"},
      {{"--speed", "fast"}, TXssKind::xkBadOption, "\"fast\""},
      {{"--speed", "9"}, TXssKind::xkBadOption, "\"9\""},
      {{"--speed", "501"}, TXssKind::xkBadOption, "\"501\""},
      {{"--speed", "-50", "/s"}, TXssKind::xkBadOption, "\"-50\""},
      {{"-clock", "middle"}, TXssKind::xkBadOption, "-clock takes"},
      {{"-clock", "4"}, TXssKind::xkBadOption, "\"4\""},
      {{"-root", "-clock"}, TXssKind::xkBadOption, "-clock needs"},
      {{"-speed", "x", "--help"}, TXssKind::xkHelp, ""},  // help still answers
      {{"-speed", "500", "-clock", "0"}, TXssKind::xkNone, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const TXssOptions xss = ParseXssOptions(c.args);
    EXPECT_EQ(xss.Kind, c.kind);
    // An empty needle is found at position 0, so rows with no text to look for pass here and rest
    // on the kind alone.
    EXPECT_NE(xss.BadText.find(c.named), std::string::npos) << xss.BadText;
  }
}

// An option nobody knows is a usage error that names it, in every mode, and is never read
// as a mode by its first two characters; what xscreensaver and the protocol pass still works.
TEST(RunModes, UnknownOptionsAreRefusedByName) {
  // A dashed word must fit as a whole: "-sx" is refused although "-s" is a mode, and "-c:1234" is
  // fine. A word that belongs to a mode is no option, so "-5" after "/p" passes.
  struct Case {
    std::vector<std::string> args;
    const char* unknown;  // "" when the line is fine
  } cases[] = {
      {{"-window", "-speeed", "300"}, "-speeed"},
      {{"-speeed", "300"}, "-speeed"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"/s", "--fullscreen"}, "--fullscreen"},
      {{"-root", "-fps"}, "-fps"},
      {{"-window-id", "0x2a", "-x"}, "-x"},
      {{"-sx"}, "-sx"},
      {{"--"}, "--"},
      {{"-s"}, ""},
      {{"-S"}, ""},
      {{"-c:1234"}, ""},
      {{"/c:1234"}, ""},
      {{"-p", "123"}, ""},
      {{"/p", "-5"}, ""},
      {{"-root", "--speed", "250", "--no-stretch", "--proportional", "--no-sound", "--no-music"}, ""},
      {{"--window-id", "77", "--clock", "top-left"}, ""},
      {{"-window", "-no-clock"}, ""},
      {{"/x/Lake.scr"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const TXssOptions xss = ParseXssOptions(c.args);
    if (*c.unknown) {
      EXPECT_EQ(xss.Kind, TXssKind::xkBadOption);
      EXPECT_NE(xss.BadText.find(std::string("\"") + c.unknown + "\""), std::string::npos) << xss.BadText;
    } else {
      EXPECT_NE(xss.Kind, TXssKind::xkBadOption) << xss.BadText;
    }
  }
  // Help and version still answer.
  EXPECT_EQ(ParseXssOptions({"-speeed", "--help"}).Kind, TXssKind::xkHelp);
  EXPECT_EQ(ParseXssOptions({"-speeed", "--version"}).Kind, TXssKind::xkVersion);
}

// Every switch the settings description offers xscreensaver's settings program is one the
// player takes, and it changes what the run plays with.
TEST(RunModes, SettingsDescriptionOffersOnlyOptionsThePlayerTakes) {
  const std::string xml = test::ReadFile(std::string(LUMI_SOURCE_DIR) + "/data/xscreensaver/lumivale.xml");
  ASSERT_FALSE(xml.empty());
  // Group 2 is the attribute's value. The raw string needs the delimiter re because the pattern
  // contains a parenthesis followed by a quote, which would end a plain raw string early.
  const std::regex attr(R"re(\b(arg|arg-set|arg-unset)="([^"]*)")re");
  int seen = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attr); it != std::sregex_iterator(); ++it) {
    std::string value = (*it)[2];
    SCOPED_TRACE(value);
    std::vector<std::string> args;
    std::istringstream words(value);
    // A lone % marks where the settings program puts the slider's value; 250 is used for it,
    // inside the accepted 10 to 500. So "--speed %" would become "--speed" and "250".
    for (std::string w; words >> w;) args.push_back(w == "%" ? "250" : w);
    const TXssOptions xss = ParseXssOptions(args);
    EXPECT_NE(xss.Kind, TXssKind::xkBadOption) << xss.BadText;
    EXPECT_TRUE(xss.Rest.empty());
    // The bare command selects the root window and has no override to show; any other entry must
    // set one, or the box would change nothing.
    if (args[0] == "--root") EXPECT_EQ(xss.Kind, TXssKind::xkRoot);
    else EXPECT_FALSE(xss.Overrides.Empty());
    ++seen;
  }
  // Guards against a pattern that matches nothing, when the loop would pass without a check. The
  // sum is 1 + 1 + 4 + 5 = 11, and as a floor it allows new entries.
  EXPECT_GE(seen, 11);  // the command, the slider, four boxes and five menu entries
}

// The wording depends on the program. A built copy's note says the argument selects no mode; the
// development player also takes files, so its note rules out both.
TEST(RunModes, ArgumentsThatSelectNoModeAreNamed) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"/d/Lake.scr", {"--frobnicate"}, "\"--frobnicate\" selects no mode"},
      {"/d/Lake.scr", {"/x"}, "\"/x\" selects no mode"},
      {"/b/lumivale", {"missing.scr"}, "\"missing.scr\" is neither a file to play nor a mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    ASSERT_EQ(DecideLaunch(c.program, c.args, false).Mode, TRunMode::rmNothing);
    const std::string note = NothingToDoNote(c.program, c.args);
    // rfind limited to position 0 can match only at the start, so the note has to begin with this
    // text.
    EXPECT_EQ(note.rfind(c.said, 0), 0u) << note;
    EXPECT_NE(note.find("--help"), std::string::npos) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos);
  }
}

TEST(RunModes, HelpListsBothStyles) {
  const std::string h = HelpText("lumivale");
  for (const char* opt : {"/s", "/p", "/c", "/a", "-window-id", "-root", "-window", "-speed", "-stretch",
                          "-no-stretch", "-proportional", "-clock", "-no-clock", "-no-sound", "-no-music",
                          "-version"}) {
    SCOPED_TRACE(opt);
    EXPECT_NE(h.find(opt), std::string::npos);
  }
}

}  // namespace
}  // namespace lumi
