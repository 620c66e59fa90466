// The tool's info and save commands, run as a separate program (LUMI_STUDIO).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/uAnsiText.h"
#include "project/uZQProject.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"

namespace lumi {
namespace {

using test::Quote;
using test::TTempDir;

// Drives the studio program through a shell and judges it by exit status, both output streams and
// the files it leaves behind. The usual path is that a test fills a TProject, saves it into the
// temporary folder of its fixture, hands the path to RunTool and compares the returned TRun with
// the project it started from. RunTool sends standard error to stderr.txt in that folder, so a
// later run replaces the text of an earlier one. SetUp skips the test when LUMI_STUDIO is unset,
// because RunTool then has no program to start.
struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

// `prefix` goes before the tool on the shell line (a "cd", variables).
TRun RunTool(const TTempDir& dir, const std::string& args, const std::string& prefix = std::string()) {
  const char* tool = std::getenv("LUMI_STUDIO");
  // The default result keeps Exit at -1, which no exit status (0 to 255) can equal, so a caller
  // that expects a status fails instead of passing by accident.
  if (!tool) return {};
  const std::string errFile = dir / "stderr.txt";
  // popen hands back standard output alone, so standard error takes the way through a file. `args`
  // goes to the shell as it is: callers must Quote each path or name that could hold spaces or
  // control characters.
  const std::string cmd = prefix + Quote(tool) + " " + args + " 2>" + Quote(errFile);
  TRun r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // The pipe is read to its end first; a child blocked on a full pipe would never finish and
  // pclose would wait for it. pclose returns a wait status, not the exit code, hence the macros; a
  // shell ended by a signal counts as -1.
  const int st = pclose(p);
  r.Exit = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  // Read only after pclose, when the tool has ended and its error text is complete.
  r.Err = test::ReadFile(errFile);
  return r;
}

class InfoSaveTool : public ::testing::Test {
protected:
  // GTEST_SKIP in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!std::getenv("LUMI_STUDIO")) GTEST_SKIP() << "LUMI_STUDIO is not set (run through ctest)";
  }
  TTempDir Dir;
};

TEST_F(InfoSaveTool, InfoJsonDescribesTheProject) {
  TProject p;
  test::MakeFixtureProject(p);
  const std::string file = Dir / "fixture.zqp";
  p.SaveToFile(file);
  const TRun r = RunTool(Dir, "info " + Quote(file) + " --json");
  ASSERT_EQ(r.Exit, 0) << r.Err;
  const auto j = nlohmann::json::parse(r.Out);
  // JSON output is UTF-8, so the accented letter must arrive as the two bytes C3 A9.
  EXPECT_EQ(j["title"], "Caf\xC3\xA9 by the lake");
  EXPECT_EQ(j["description"], "Evening, \"quiet\"");
  EXPECT_EQ(j["image"], (nlohmann::json{{"width", 16}, {"height", 12}}));
  EXPECT_EQ(j["orgWidth"], 16);
  EXPECT_EQ(j["orgHeight"], 12);
  EXPECT_EQ(j["thumbnail"], (nlohmann::json{{"width", 80}, {"height", 60}}));
  EXPECT_EQ(j["mask"]["width"], 16);
  // The seven counts cover the whole mask: 96 + 48 + 48 = 192 = 16 x 12. Together with the text
  // checks further down, wave set 0 goes with entry 1 (48 pixels) and wave set 1 with entry 2
  // (none).
  EXPECT_EQ(j["mask"]["areas"], (nlohmann::json{96, 48, 0, 48, 0, 0, 0}));
  // An assertion, not an expectation: `j` is const, and indexing a const json array past its end
  // is undefined.
  ASSERT_EQ(j["waves"].size(), 8u);
  // Comparing whole objects also catches a key that is missing or added; the order of keys does
  // not matter.
  EXPECT_EQ(j["waves"][2], (nlohmann::json{{"amp", 5},
                                           {"freq", 17},
                                           {"speed", 12},
                                           {"direction", 1},
                                           {"horizontal", false},
                                           {"vertical", true},
                                           {"perspective", true},
                                           {"remainder", 360},
                                           {"distortion", 0},
                                           {"enabled", true},
                                           {"mirror", true}}));
  EXPECT_EQ(j["waves"][7]["enabled"], false);
  EXPECT_EQ(j["weather"], (nlohmann::json{{"type", 2}, {"param1", 150}, {"param2", 10}, {"param3", 20},
                                          {"param4", 15}, {"param5", 7}}));
  // The count is 2 although the array has 8 slots, so it cannot be read off the array's length.
  EXPECT_EQ(j["soundEffectCount"], 2);
  ASSERT_EQ(j["sounds"].size(), 8u);
  EXPECT_EQ(j["sounds"][1], (nlohmann::json{{"file", "C:\\Sounds\\bird.wav"}, {"option", 1}, {"minDelay", 5},
                                            {"maxDelay", 20}}));
  EXPECT_EQ(j["sounds"][3]["file"], "orphan.wav");
  ASSERT_EQ(j["objects"].size(), 2u);
  EXPECT_EQ(j["objects"][0]["index"], 0);
  EXPECT_EQ(j["objects"][0]["type"], "IMG");
  EXPECT_EQ(j["objects"][1]["type"], "TXT");
  EXPECT_NE(j["objects"][0]["data"].get<std::string>().find("Filename=bird.png"), std::string::npos)
      << j["objects"][0]["data"];
  // The project keeps object data in its ANSI form, so the expected text goes through the same
  // conversion to UTF-8 as the output needs.
  EXPECT_EQ(j["objects"][1]["data"], AnsiToUtf8(p.Objects().Objects(1)->GetData()));
  EXPECT_EQ(j["extraInfo"], (nlohmann::json{{"buildScrFile", "C:\\Out\\my saver.scr"},
                                            {"buildScrMusicFile", ""},
                                            {"buildScrMusic", false},
                                            {"buildScrSound", true},
                                            {"buildExeFile", ""},
                                            {"buildExeMusicFile", "song.mp3"},
                                            {"buildExeMusic", true},
                                            {"buildExeSound", false}}));

  // The same file without --json, for the text meant for people.
  const TRun text = RunTool(Dir, "info " + Quote(file));
  EXPECT_EQ(text.Exit, 0);
  EXPECT_NE(text.Out.find("Caf\xC3\xA9 by the lake"), std::string::npos);
  EXPECT_NE(text.Out.find("16 x 12"), std::string::npos);
  // Whether a wave set plays follows the mask, not the stored "enabled" flag: set 0 has
  // area 1's pixels, set 1 none; the flag is shown as what it is.
  EXPECT_NE(text.Out.find("wave set 0:   plays (area 1)"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("wave set 1:   does not play"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("wave set 7:   does not play (no mask colour drives it)"), std::string::npos) << text.Out;
  EXPECT_EQ(text.Out.find(", enabled "), std::string::npos) << text.Out;
}

TEST_F(InfoSaveTool, RefusedInputExitsWithOneLineNamingTheFile) {
  const std::string bad = Dir / "bad.zqp";
  // The explicit length 15 is needed because the literal holds zero bytes, where a plain C string
  // would stop. It is 8 bytes of signature, a 4-byte little-endian count of 16 and the 3 bytes
  // "abc", which gives the "16 exceeds the remaining 3" in the message.
  test::WriteFile(bad, std::string("ZQ060697\x10\0\0\0abc", 15));
  for (const std::string& cmd : {"info " + Quote(bad) + " --json", "save " + Quote(bad) + " " + Quote(Dir / "o")}) {
    SCOPED_TRACE(cmd);
    const TRun r = RunTool(Dir, cmd);
    EXPECT_EQ(r.Exit, 1);
    // Standard output must stay empty on failure, so that a program reading the JSON never gets
    // half a document.
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(bad), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("title count 16 exceeds the remaining 3 bytes"), std::string::npos) << r.Err;
    // One newline means one message, with no second line from another layer.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  const TRun missing = RunTool(Dir, "info " + Quote(Dir / "none.zqp"));
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_NE(missing.Err.find("none.zqp"), std::string::npos);
}

TEST_F(InfoSaveTool, SaveWritesTheSameBytes) {
  TProject p;
  test::MakeFixtureProject(p);
  p.SaveToFile(Dir / "a.zqp");
  const TRun r = RunTool(Dir, "save " + Quote(Dir / "a.zqp") + " " + Quote(Dir / "b.zqp"));
  ASSERT_EQ(r.Exit, 0) << r.Err;
  // Loading and saving again must lose nothing: the copy is compared byte for byte, not field by
  // field.
  EXPECT_EQ(test::ReadFile(Dir / "b.zqp"), test::ReadFile(Dir / "a.zqp"));
}

// A built program: what its bundle header says, besides its project.
TEST_F(InfoSaveTool, InfoOfABuiltProgramShowsTheBundleHeader) {
  TProject p;
  test::MakeFixtureProject(p);
  // The fixture names files such as C:\Sounds\bird.wav that do not exist here, and a build needs
  // the files its project names. Without objects and sounds the project can be built.
  p.Objects().Clear();
  for (auto& s : p.SoundEffect) s = TSoundRec{};
  p.SaveToFile(Dir / "a.zqp");
  // Filler bytes are enough for a player, as the built program is only read here and never
  // started.
  test::WriteFile(Dir / "player", std::string(100, 'x'));
  test::WriteFile(Dir / "song.ogg", std::string("OggS"));
  struct Case {
    std::string buildArgs, text;
    nlohmann::json json;
  };
  // The first case sets each volume and leaves sound off; the second gives only --sound and so
  // pins the defaults, music off and both volumes 100.
  const Case cases[] = {
      {"--music " + Quote(Dir / "song.ogg") + " --music-volume 40 --sound-volume 70",
       "bundle header: sound off, music on (file \"" + Dir / "song.ogg" + "\"), music volume 40, sound volume 70\n",
       {{"sound", false}, {"music", true}, {"musicFile", Dir / "song.ogg"}, {"musicVolume", 40}, {"soundVolume", 70}}},
      {"--sound", "bundle header: sound on, music off, music volume 100, sound volume 100\n",
       {{"sound", true}, {"music", false}, {"musicFile", ""}, {"musicVolume", 100}, {"soundVolume", 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buildArgs);
    const TRun b = RunTool(Dir, "build " + Quote(Dir / "a.zqp") + " --out " + Quote(Dir / "A.scr") + " --player " +
                                    Quote(Dir / "player") + " " + c.buildArgs);
    ASSERT_EQ(b.Exit, 0) << b.Err;
    const TRun text = RunTool(Dir, "info " + Quote(Dir / "A.scr"));
    ASSERT_EQ(text.Exit, 0) << text.Err;
    EXPECT_NE(text.Out.find(c.text), std::string::npos) << text.Out;
    // Here the option comes before the file name, in the first test after it; both orders must
    // work.
    const TRun json = RunTool(Dir, "info --json " + Quote(Dir / "A.scr"));
    ASSERT_EQ(json.Exit, 0) << json.Err;
    EXPECT_EQ(nlohmann::json::parse(json.Out)["bundle"], c.json);
  }
  // A plain project file has no bundle header.
  const TRun plain = RunTool(Dir, "info --json " + Quote(Dir / "a.zqp"));
  EXPECT_FALSE(nlohmann::json::parse(plain.Out).contains("bundle"));
  EXPECT_EQ(RunTool(Dir, "info " + Quote(Dir / "a.zqp")).Out.find("bundle header"), std::string::npos);
}

TEST_F(InfoSaveTool, SaveCatalogEntersTheAbsolutePath) {
  TProject p;
  test::MakeFixtureProject(p);
  p.SaveToFile(Dir / "a.zqp");
  const std::string catalog = Dir / "data/Quorvane/Common/Driftmere.ini";
  // The cases run in order in one folder and build on each other: the third finds the entry the
  // second wrote and must not add another. An empty catalogue text means that no entry was made.
  struct Case {
    const char* name;
    std::string args;
    std::string catalog;
  } cases[] = {
      {"without the option", "save a.zqp b.zqp", ""},
      {"with it, a relative name", "save a.zqp ./b.zqp --catalog", "[CATALOG]\r\n" + Dir / "b.zqp" + "=\r\n\r\n"},
      {"again: one entry", "save --catalog a.zqp b.zqp", "[CATALOG]\r\n" + Dir / "b.zqp" + "=\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The names in `args` are relative, so the shell changes into the folder first. The variable
    // is set for this one command and puts the catalogue below the test's folder instead of the
    // user's own data.
    const TRun r = RunTool(Dir, c.args, "cd " + Quote(Dir.Path()) + " && XDG_DATA_HOME=" + Quote(Dir / "data") + " ");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(test::ReadFile(Dir / "b.zqp"), test::ReadFile(Dir / "a.zqp"));
    EXPECT_EQ(test::ReadFile(catalog), c.catalog);
  }
}

// save --catalog never rewrites a catalogue it could not read (here a link to a disk that
// is not mounted; it held other entries) and enters no name that would split its line.
TEST_F(InfoSaveTool, SaveCatalogRefusesWhatWouldSpoilTheCatalogue) {
  TProject p;
  test::MakeFixtureProject(p);
  p.SaveToFile(Dir / "a.zqp");
  const std::string common = Dir / "data/Quorvane/Common";
  std::filesystem::create_directories(common);
  const std::string prefix = "cd " + Quote(Dir.Path()) + " && XDG_DATA_HOME=" + Quote(Dir / "data") + " ";

  ASSERT_EQ(::symlink((Dir / "unmounted/Driftmere.ini").c_str(), (common + "/Driftmere.ini").c_str()), 0);
  const TRun unreadable = RunTool(Dir, "save a.zqp b.zqp --catalog", prefix);
  EXPECT_EQ(unreadable.Exit, 1);
  EXPECT_NE(unreadable.Err.find("Driftmere.ini: cannot read"), std::string::npos) << unreadable.Err;
  // Beside it: the lock each run takes before reading the catalogue.
  EXPECT_EQ(test::ListDir(common), (std::vector<std::string>{".Driftmere.ini.lock", "Driftmere.ini"}));
  EXPECT_FALSE(std::filesystem::exists(common + "/Driftmere.ini"));  // still the dangling link

  // This removes the link itself; its target never existed. A readable catalogue with a second
  // section takes its place.
  std::filesystem::remove(common + "/Driftmere.ini");
  const std::string before = "[CATALOG]\r\n/p/sea.zqp=\r\n\r\n[Other]\r\nKeep=1\r\n\r\n";
  test::WriteFile(common + "/Driftmere.ini", before);
  // The line feeds would open a section of their own in the catalogue, the carriage return would
  // break the entry's line, and the escape sequence could act on a terminal.
  for (const char* name : {"b\n[Evil]\nc.zqp", "b\r.zqp", "b\x1B[2J.zqp"}) {
    SCOPED_TRACE(name);
    const TRun r = RunTool(Dir, "save a.zqp " + Quote(name) + " --catalog", prefix);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("control character"), std::string::npos) << r.Err;
    // The refusal quotes no raw escape byte either.
    EXPECT_EQ(r.Err.find('\x1B'), std::string::npos);
    EXPECT_EQ(test::ReadFile(common + "/Driftmere.ini"), before);
    // The project is not written under such a name, so the refusal must come before the save.
    EXPECT_FALSE(test::Exists(Dir / name));
  }
}

TEST_F(InfoSaveTool, HelpAndUsage) {
  for (const char* cmd : {"info", "save"}) {
    SCOPED_TRACE(cmd);
    const TRun help = RunTool(Dir, std::string(cmd) + " --help");
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find(std::string("usage: lumivale-studio ") + cmd), std::string::npos);
    // Status 2 stands for a wrong command line, in contrast to the 1 that unusable input gives.
    EXPECT_EQ(RunTool(Dir, cmd).Exit, 2);
  }
  EXPECT_EQ(RunTool(Dir, "info a b").Exit, 2);
  EXPECT_EQ(RunTool(Dir, "info a --bogus").Exit, 2);
  EXPECT_EQ(RunTool(Dir, "save a").Exit, 2);
  const TRun version = RunTool(Dir, "--version");
  EXPECT_EQ(version.Exit, 0);
  // rfind with position 0 looks at the start only, so this means "begins with".
  EXPECT_EQ(version.Out.rfind("lumivale-studio ", 0), 0u) << version.Out;
  EXPECT_NE(version.Out.find_first_of("0123456789"), std::string::npos) << version.Out;
}

// A device or a pipe as INPUT ends at once with one line (/dev/zero was searched for a
// bundle for ever).
TEST_F(InfoSaveTool, DevicesAndPipesEndAtOnce) {
  // Nothing writes to this pipe. An ordinary open for reading would wait for a writer, so a tool
  // that opened it before checking would hang here instead of failing.
  ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
  for (const std::string& input : {std::string("/dev/zero"), Dir / "fifo"}) {
    SCOPED_TRACE(input);
    const TRun r = RunTool(Dir, "info " + Quote(input));
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("not a regular file"), std::string::npos) << r.Err;
  }
}

// Texts from the file reach the terminal with their control characters escaped.
TEST_F(InfoSaveTool, ControlCharactersFromTheFileAreEscaped) {
  TProject p;
  test::MakeFixtureProject(p);
  p.Title = "Sea\x1B]0;owned\x07\x1B[2J";
  p.Description = "a\tb";
  p.SaveToFile(Dir / "a.zqp");
  const TRun r = RunTool(Dir, "info " + Quote(Dir / "a.zqp"));
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Out.find('\x1B'), std::string::npos);
  EXPECT_EQ(r.Out.find('\x07'), std::string::npos);
  // The doubled backslashes expect four visible characters, \x1B, in place of the one escape byte;
  // the printable rest of the sequence stays as it is.
  EXPECT_NE(r.Out.find("title:        Sea\\x1B]0;owned\\x07\\x1B[2J\n"), std::string::npos) << r.Out;
  // A tab counts as a control character too: "a", tab, "b" comes out as a\x09b.
  EXPECT_NE(r.Out.find("description:  a\\x09b\n"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace lumi
