// lumivale-studio register / unregister, run as a program (LUMI_STUDIO) with HOME in a
// temporary folder: what lands where, and that unregister gives back the files as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestFullDisk.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"
#include "support/uTestSecondUser.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A sample ~/.xscreensaver as xscreensaver's settings program writes it.
const char kSample[] =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for u on Mon Dec 14 10:00:00 2026.\n"
    "\n"
    "mode:\t\tone\n"
    "selected:\t1\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tripples --root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

class RegisterTest : public ToolTest {
protected:
  TTempDir dir;
  std::string home = dir / "home";
  std::string config = dir / "config";
  TEnvGuard homeGuard{"HOME", home};
  TEnvGuard dataGuard{"XDG_DATA_HOME", std::nullopt};

  void SetUp() override {
    ToolTest::SetUp();
    MakeBuilt(dir / "Lake.scr");
  }
  // A built screensaver: some program bytes, then a bundle of its header and a project
  // without a picture, titled `title` (none: the lists show NAME).
  static Bytes Built(size_t programBytes = 3000, const std::string& title = "") {
    TProjectBytes project;
    project.Title = title;
    return Cat({Bytes(programBytes, 0x7f),
                BundleOf({Bytes(HeaderText({"ZQHeader.dat", "Lake.zqp"})), Bytes(project.Build())})});
  }
  static void MakeBuilt(const std::string& path) { WriteFile(path, Built()); }
  int Register(const std::string& extra, std::string* out) {
    return Studio("register " + Quote(dir / "Lake.scr") + " --config-dir " + Quote(config) + extra, out);
  }
  int Unregister(const std::string& name, std::string* out) {
    return Studio("unregister " + name + " --config-dir " + Quote(config), out);
  }
  std::string Copy() const { return home + "/.local/lib/lumivale/Lake.scr"; }
};

// The lines of a that are not in b, when a is b with lines added.
std::vector<std::string> AddedLines(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& t) {
    std::vector<std::string> lines;
    for (size_t s = 0, e; s < t.size(); s = e) {
      e = t.find('\n', s);
      e = e == std::string::npos ? t.size() : e + 1;
      lines.push_back(t.substr(s, e - s));
    }
    return lines;
  };
  const std::vector<std::string> la = split(a), lb = split(b);
  std::vector<std::string> out;
  size_t j = 0;
  for (const auto& l : la) {
    if (j < lb.size() && l == lb[j]) ++j;
    else out.push_back(l);
  }
  EXPECT_EQ(j, lb.size()) << "every line of the original is kept, in order";
  return out;
}

TEST_F(RegisterTest, RoundTripKeepsTheUsersFileByteForByte) {
  dir.MakeFile("home/.xscreensaver", kSample);
  ::chmod((home + "/.xscreensaver").c_str(), 0640);
  std::string out;
  ASSERT_EQ(Register("", &out), 0) << out;

  const std::string after = ReadFile(home + "/.xscreensaver");
  const auto added = AddedLines(after, kSample);
  ASSERT_EQ(added.size(), 1u) << after;
  EXPECT_NE(added[0].find("\"Lake\""), std::string::npos);
  EXPECT_NE(added[0].find(Copy() + " --root"), std::string::npos);
  // At the end of the list, so that "selected:" still counts the same entries.
  EXPECT_LT(after.find("ripples"), after.find(Copy()));
  EXPECT_LT(after.find(Copy()), after.find("pointerHysteresis"));
  EXPECT_EQ(ReadFile(home + "/.xscreensaver.bak"), kSample);
  struct stat st {};
  ::stat((home + "/.xscreensaver").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";

  EXPECT_EQ(ReadFile(Copy()), ReadFile(dir / "Lake.scr"));
  ::stat(Copy().c_str(), &st);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const std::string description = config + "/lake.scr.xml";
  EXPECT_NE(ReadFile(description).find("<screensaver name=\"Lake.scr\" _label=\"Lake\">"), std::string::npos);
  EXPECT_EQ(ReadFile(home + "/.local/share/lumivale/xscreensaver/lake.scr.xml"), ReadFile(description));
  std::string check;
  EXPECT_EQ(test::Run("python3 " + Quote(std::string(LUMI_SOURCE_DIR) + "/scripts/check-xss-config") + " " +
                    Quote(description), &check), 0) << check;
  const std::string desktop = ReadFile(home + "/.local/share/applications/screensavers/lumivale-Lake.desktop");
  EXPECT_NE(desktop.find("Exec=" + Copy() + " -root\n"), std::string::npos) << desktop;

  // Again: nothing more is added.
  ASSERT_EQ(Register("", &out), 0) << out;
  EXPECT_EQ(ReadFile(home + "/.xscreensaver"), after);

  ASSERT_EQ(Unregister("Lake", &out), 0) << out;
  EXPECT_EQ(ReadFile(home + "/.xscreensaver"), kSample);
  EXPECT_EQ(ReadFile(home + "/.xscreensaver.bak"), after);
  for (const std::string& gone : {Copy(), description, home + "/.local/share/lumivale/xscreensaver/lake.scr.xml",
                                  home + "/.local/share/applications/screensavers/lumivale-Lake.desktop"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(Exists(gone));
  }
  ASSERT_EQ(Unregister("Lake", &out), 0) << out;
  EXPECT_EQ(ReadFile(home + "/.xscreensaver"), kSample);
}

TEST_F(RegisterTest, MissingFileIsMadeWithTheListAloneAndGoesAgain) {
  std::string out;
  ASSERT_EQ(Register(" --name Dusk", &out), 0) << out;
  const std::string made = ReadFile(home + "/.xscreensaver");
  const std::string copy = home + "/.local/lib/lumivale/Dusk.scr";
  EXPECT_EQ(made.rfind("programs:", 0), 0u) << made;
  EXPECT_NE(made.find("\"Dusk\"\t" + copy + " --root"), std::string::npos) << made;
  EXPECT_EQ(std::count(made.begin(), made.end(), '\n'), 3) << made;
  EXPECT_FALSE(Exists(home + "/.xscreensaver.bak"));
  EXPECT_TRUE(Exists(config + "/dusk.scr.xml"));
  EXPECT_FALSE(Exists(config + "/Dusk.xml"));

  ASSERT_EQ(Unregister("Dusk", &out), 0) << out;
  EXPECT_FALSE(Exists(home + "/.xscreensaver"));
  EXPECT_FALSE(Exists(copy));
  EXPECT_FALSE(Exists(home + "/.local/lib/lumivale"));
}

TEST_F(RegisterTest, SettingsFileTravelsWithTheCopy) {
  WriteFile(dir / "Lake.ini", "[Config]\r\nSpeed=200\r\n");
  std::string out;
  ASSERT_EQ(Register("", &out), 0) << out;
  EXPECT_EQ(ReadFile(home + "/.local/lib/lumivale/Lake.ini"), "[Config]\r\nSpeed=200\r\n");
  // The copy's own settings are not overwritten by a later register.
  WriteFile(home + "/.local/lib/lumivale/Lake.ini", "[Config]\r\nSpeed=50\r\n");
  ASSERT_EQ(Register("", &out), 0) << out;
  EXPECT_EQ(ReadFile(home + "/.local/lib/lumivale/Lake.ini"), "[Config]\r\nSpeed=50\r\n");
  ASSERT_EQ(Unregister("Lake", &out), 0) << out;
  EXPECT_FALSE(Exists(home + "/.local/lib/lumivale/Lake.ini"));
}

TEST_F(RegisterTest, TheSettingsCopyIsPrivateToTheUser) {
  WriteFile(dir / "Lake.ini", "[Config]\r\nSpeed=200\r\n");
  ::chmod((dir / "Lake.ini").c_str(), 0644);
  std::string out;
  ASSERT_EQ(Register("", &out), 0) << out;
  struct stat st {};
  ASSERT_EQ(::stat((home + "/.local/lib/lumivale/Lake.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << (st.st_mode & 07777);
}

// The target lies in a shared folder (sticky, writable by all); another user puts
// something at Lake.ini beside it. Only a regular file of the user's own is copied; the
// rest is named and left, and register still installs the screensaver.
TEST_F(RegisterTest, ASettingsFileSomeoneElsePutBesideTheTargetIsNotCopied) {
  TSecondUser other;
  if (!other.Ready()) GTEST_SKIP() << other.Reason();
  TSharedDir shared;
  MakeBuilt(shared / "Lake.scr");
  const std::string secret = dir / "secret.txt", ini = shared / "Lake.ini";
  WriteFile(secret, "[Config]\r\nmine alone\r\n");
  ::chmod(secret.c_str(), 0600);
  struct TCase {
    const char* what;
    std::function<bool()> plant;  // run as the other user, except for the pipe
    bool asOther;
    const char* reason;
  };
  const TCase cases[] = {
      {"a link to the user's private file", [&] { return ::symlink(secret.c_str(), ini.c_str()) == 0; }, true,
       "symbolic link"},
      {"a file of the other user's",
       [&] {
         WriteFile(ini, "[Config]\r\nSpeed=1\r\n");
         return Exists(ini);
       },
       true, "another user"},
      {"a named pipe", [&] { return ::mkfifo(ini.c_str(), 0666) == 0; }, false, "not a regular file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.asOther ? other.AsUser(c.plant) : c.plant());
    std::string out;
    // A pipe that is opened for reading waits for a writer: the command must not.
    EXPECT_EQ(test::Run("timeout 60 " + Quote(StudioPath()) + " register " + Quote(shared / "Lake.scr") +
                            " --config-dir " + Quote(config),
                        &out),
              0)
        << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_TRUE(Exists(Copy()));
    EXPECT_FALSE(Exists(home + "/.local/lib/lumivale/Lake.ini"));
    ::unlink(ini.c_str());
    ::unlink((home + "/.local/lib/lumivale/Lake.ini").c_str());
  }
}

TEST_F(RegisterTest, AFullDiskLeavesNoPartialCopy) {
  TFullDisk disk(512);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  TEnvGuard onDisk("HOME", disk / "home");
  WriteFile(dir / "Lake.scr", Built(2 << 20));
  std::string out;
  EXPECT_EQ(Register("", &out), 1) << out;
  const std::string lib = disk / "home/.local/lib/lumivale/";
  EXPECT_EQ(ListDir(lib), std::vector<std::string>{}) << "a partial copy was left in " << lib;
}

TEST_F(RegisterTest, UnwritableDescriptionFolderIsReportedNotFatal) {
  WriteFile(dir / "blocker", "a file where a folder should be");
  std::string out;
  ASSERT_EQ(Studio("register " + Quote(dir / "Lake.scr") + " --config-dir " + Quote(dir / "blocker/config"), &out), 0)
      << out;
  EXPECT_NE(out.find("sudo install -m 644 " + home + "/.local/share/lumivale/xscreensaver/lake.scr.xml"),
            std::string::npos) << out;
  EXPECT_TRUE(Exists(home + "/.local/share/lumivale/xscreensaver/lake.scr.xml"));
  EXPECT_TRUE(Exists(Copy()));
}

// As a normal user the system's description folder is root's: the description waits in
// the user's own folder and the sudo line is the step left to do, not a failure.
TEST_F(RegisterTest, ARootFolderForTheDescriptionIsTheExpectedStep) {
  TSecondUser other;
  if (!other.Ready()) GTEST_SKIP() << other.Reason();
  TSharedDir shared;
  MakeBuilt(shared / "Lake.scr");
  ::chmod((shared / "Lake.scr").c_str(), 0644);
  const std::string rootDir = shared / "config";
  ASSERT_EQ(::mkdir(rootDir.c_str(), 0755), 0);
  const std::string said = shared / "said.txt";
  ASSERT_TRUE(other.AsUser([&] {
    std::string out;
    const int status = test::Run(Quote(StudioPath()) + " register " + Quote(shared / "Lake.scr") + " --config-dir " +
                                     Quote(rootDir),
                                 &out);
    WriteFile(said, out);
    return status == 0;
  })) << ReadFile(said);
  const std::string out = ReadFile(said);
  EXPECT_NE(out.find("belongs to root"), std::string::npos) << out;
  EXPECT_NE(out.find("sudo install -m 644 " + other.Home() + "/.local/share/lumivale/xscreensaver/lake.scr.xml " +
                     rootDir + "/"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Permission denied"), std::string::npos) << out;
  EXPECT_EQ(out.find("lumivale-studio:"), std::string::npos) << "no warning line: " << out;
}

// unregister takes the NAME as xscreensaver's list or the file shows it, names what it
// takes away, and leaves no empty folder of register's behind; register --name with such
// a name suggests the NAME it would make instead of asking for --name.
TEST_F(RegisterTest, UnregisterTakesTheShownNameAndLeavesNoEmptyFolder) {
  MakeBuilt(dir / "My Lake.scr");
  std::string out;
  ASSERT_EQ(Studio("register " + Quote(dir / "My Lake.scr") + " --config-dir " + Quote(config), &out), 0) << out;
  ASSERT_NE(out.find("registered as My-Lake "), std::string::npos) << out;
  EXPECT_EQ(Unregister(Quote("My Lake"), &out), 0) << out;
  const std::string lib = home + "/.local/lib/lumivale";
  EXPECT_NE(out.find("removed " + lib + "/My-Lake.scr"), std::string::npos) << out;
  EXPECT_NE(out.find("removed the empty folder " + lib + "\n"), std::string::npos) << out;
  EXPECT_FALSE(Exists(lib));
  EXPECT_FALSE(Exists(home + "/.local/share/lumivale"));
  EXPECT_FALSE(Exists(home + "/.local/share/applications/screensavers"));
  EXPECT_TRUE(Exists(home + "/.local/lib")) << "a folder register did not make stays";

  // Nothing registered under the name: a usage error that names what is registered.
  ASSERT_EQ(Register("", &out), 0) << out;
  EXPECT_EQ(Unregister(Quote("No Such"), &out), 2) << out;
  EXPECT_NE(out.find("registered: Lake"), std::string::npos) << out;

  EXPECT_EQ(Register(" --name " + Quote("My Lake"), &out), 2) << out;
  EXPECT_EQ(out.find("give one with --name"), std::string::npos) << out;
  EXPECT_NE(out.find("My-Lake"), std::string::npos) << out;
}

// A ~/.xscreensaver that is there but cannot be read (a link into a home on a disk that is
// not mounted) is neither replaced by our entry alone nor removed by unregister.
TEST_F(RegisterTest, AnUnreadableListIsNeverRewritten) {
  ::mkdir(home.c_str(), 0700);
  const std::string list = home + "/.xscreensaver";
  ASSERT_EQ(::symlink((dir / "unmounted/.xscreensaver").c_str(), list.c_str()), 0);
  std::string out;
  EXPECT_EQ(Register("", &out), 1);
  EXPECT_NE(out.find(".xscreensaver: cannot read"), std::string::npos) << out;
  // Beside the link: the lock that each run takes before reading the list.
  const std::vector<std::string> there{"..xscreensaver.lock", ".xscreensaver"};
  EXPECT_EQ(ListDir(home), there);
  EXPECT_NE(Studio("unregister Lake --config-dir " + Quote(config), &out), 0);
  EXPECT_EQ(ListDir(home), there);
  EXPECT_FALSE(std::filesystem::exists(list));  // still the link, dangling
}

TEST_F(RegisterTest, Refusals) {
  WriteFile(dir / "Plain.scr", "no bundle in here");
  // A built copy cut short: its bundle's second file runs past the end of the file.
  {
    std::string whole = Cat({Bytes(3000, 0x7f), BundleOf({Bytes(HeaderText({"ZQHeader.dat", "ZQTemp.zqp"})),
                                                         Bytes(20000, 0x55)})});
    whole.resize(whole.size() - 5000);
    WriteFile(dir / "Cut.scr", whole);
  }
  // Bundles the player would only answer with an error: no header, a header that lists no
  // file, a project that does not load.
  WriteFile(dir / "NoHeader.scr", Cat({Bytes(3000, 0x7f), BundleOf({Bytes()})}));
  WriteFile(dir / "Unlisted.scr", Cat({Bytes(3000, 0x7f), BundleOf({Bytes(HeaderText({})), Bytes(TProjectBytes().Build())})}));
  WriteFile(dir / "Broken.scr", Cat({Bytes(3000, 0x7f), BundleOf({Bytes(HeaderText({"ZQHeader.dat", "Lake.zqp"})),
                                                                  Bytes("not a project")})}));
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {Quote(dir / "Plain.scr"), 1, "no bundle"},
      {Quote(dir / "Cut.scr"), 1, "past the end"},
      {Quote(dir / "NoHeader.scr"), 1, "lists no project file"},
      {Quote(dir / "Unlisted.scr"), 1, "lists no project file"},
      {Quote(dir / "Broken.scr"), 1, "the bundled project cannot be loaded"},
      {Quote(dir / "Missing.scr"), 1, "no such file"},
      {Quote(dir / "Lake.scr") + " --name ../evil", 2, "NAME"},
      {Quote(dir / "Lake.scr") + " --name 'a b'", 2, "NAME"},
      {Quote(dir / "Lake.scr") + " --name .hidden", 2, "NAME"},
      {"", 2, "TARGET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(Studio("register " + c.args + " --config-dir " + Quote(config), &out), c.status);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(Exists(home + "/.xscreensaver"));
    EXPECT_FALSE(Exists(home + "/.local"));
  }
  std::string out;
  EXPECT_EQ(Studio("unregister ../x", &out), 2);
  EXPECT_EQ(Studio("unregister", &out), 2);
}

// A title of any length makes a label of 100 characters at most, with a warning: a 17 MB
// one made a ~/.xscreensaver that xscreensaver and every later register refused. An entry
// with such a label, written before, is still taken out by unregister.
TEST_F(RegisterTest, LabelsAreCutAndAHugeOneCanStillBeUnregistered) {
  const std::string title(17 << 20, 'x');
  WriteFile(dir / "Lake.scr", Built(3000, title));
  std::string out;
  ASSERT_EQ(Register("", &out), 0) << out.substr(0, 2000);
  EXPECT_NE(out.find("the label keeps the first 100"), std::string::npos) << out.substr(0, 2000);
  const std::string list = ReadFile(home + "/.xscreensaver");
  EXPECT_LT(list.size(), 1000u);
  EXPECT_NE(list.find("\"" + std::string(100, 'x') + "\""), std::string::npos) << list;
  for (const std::string& f : {home + "/.local/share/applications/screensavers/lumivale-Lake.desktop",
                               config + "/lake.scr.xml"})
    EXPECT_LT(ReadFile(f).size(), 4000u) << f;

  // What the tool wrote before labels were cut: the list holds the whole title.
  const size_t at = list.find(std::string(100, 'x'));
  ASSERT_NE(at, std::string::npos);
  const std::string huge = list.substr(0, at) + title + list.substr(at + 100);
  WriteFile(home + "/.xscreensaver", huge);
  EXPECT_NE(Register("", &out), 0) << "refused whole, as before";
  ASSERT_EQ(Unregister("Lake", &out), 0) << out.substr(0, 2000);
  const std::string after = ReadFile(home + "/.xscreensaver");
  EXPECT_EQ(after.find(Copy()), std::string::npos);
  EXPECT_LT(after.size(), 1000u);
}

// A file name people use becomes a NAME that needs no quoting: its other characters are
// '-'; the register prints it, and unregister takes that NAME.
TEST_F(RegisterTest, NamesAreMadeFromTheFileName) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"Moonlit Lake.scr", "Moonlit-Lake"},
      {"  Sea & Sky!.scr", "Sea-Sky"},
      {"Lac d'\xC3\xA9t\xC3\xA9 (2).scr", "Lac-d-t-2"},
      {"-rm -rf.scr", "rm-rf"},
      {"$(touch x);.scr", "touch-x"},
      {"\xC3\xA9.scr", "screensaver"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir / c.file;
    MakeBuilt(file);
    std::string out;
    ASSERT_EQ(Studio("register " + Quote(file) + " --config-dir " + Quote(config), &out), 0) << out;
    EXPECT_NE(out.find(std::string("registered as ") + c.name + " "), std::string::npos) << out;
    const std::string copy = home + "/.local/lib/lumivale/" + c.name + ".scr";
    EXPECT_EQ(ReadFile(copy), ReadFile(file));
    EXPECT_NE(ReadFile(home + "/.xscreensaver").find("\t" + copy + " --root"), std::string::npos);
    ASSERT_EQ(Unregister(c.name, &out), 0) << out;
    EXPECT_FALSE(Exists(home + "/.xscreensaver")) << ReadFile(home + "/.xscreensaver");
    EXPECT_FALSE(Exists(copy));
  }
}

// A usage error is the fault, the synopsis on one line and where the rest is.
TEST_F(RegisterTest, UsageErrorsAreThreeLines) {
  for (const char* args : {"register", "register a b", "register a --bogus", "unregister", "build x", "convert x",
                           "thumbnail x", "render --frames"}) {
    SCOPED_TRACE(args);
    std::string err;
    EXPECT_EQ(Studio(args, &err), 2);  // a usage error writes nothing on stdout
    const std::string cmd = std::string(args).substr(0, std::string(args).find(' '));
    ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    const size_t second = err.find('\n') + 1;
    EXPECT_EQ(err.compare(second, 23 + cmd.size(), "usage: lumivale-studio " + cmd), 0) << err;
    EXPECT_NE(err.find("Try 'lumivale-studio " + cmd + " --help' for more.\n"), std::string::npos) << err;
  }
}

}  // namespace
