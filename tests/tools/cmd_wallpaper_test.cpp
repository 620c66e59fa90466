// lumivale-studio wallpaper, run as a program (LUMI_STUDIO) with HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR in a temporary folder; and the quoting of the files it writes, which
// must keep any path running exactly as named.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"
#include "platform/uControlSocket.h"
#include "platform/uInstanceLock.h"
#include "tools/uAutostartFiles.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Each reader's own unquoting: a desktop entry's value unescapes "\\" first, then the
// Exec key's double quotes take a backslash before '"', '`', '$' and '\'; systemd reads
// C escapes in quotes and doubles '%' and '$'.
TEST(AutostartQuoting, PathsRunAsNamed) {
  // Desktop and Systemd hold the exact text expected for Path. A plain path stays bare in the
  // desktop entry but is still quoted for systemd, and a percent sign is doubled in both, quoted
  // or not, so that %b in /a/50%b is not taken for a code.
  struct TCase {
    std::string Path, Desktop, Systemd;
  } cases[] = {
      {"/home/u/.local/lib/lumivale/Lake.scr", "/home/u/.local/lib/lumivale/Lake.scr",
       "\"/home/u/.local/lib/lumivale/Lake.scr\""},
      {"/home/My Lake/100%.scr", "\"/home/My Lake/100%%.scr\"", "\"/home/My Lake/100%%.scr\""},
      {"/a/50%b", "/a/50%%b", "\"/a/50%%b\""},
      {"/a/$HOME\"x\\y`z", "\"/a/\\\\$HOME\\\\\"x\\\\\\\\y\\\\`z\"", "\"/a/$$HOME\\\"x\\\\y`z\""},
      {"/a/it's;rm", "\"/a/it's;rm\"", "\"/a/it's;rm\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    // In the fourth path, the desktop form puts two backslashes before the dollar sign: the first
    // unescaping leaves one, and the Exec quoting then reads that one and the dollar as a plain
    // dollar. A backslash in the path needs four for the same reason. Systemd has a single layer,
    // so its backslash becomes two, its dollar is doubled and the backtick stays as it is.
    EXPECT_EQ(tool::DesktopExecArg(c.Path), c.Desktop);
    EXPECT_EQ(tool::SystemdExecArg(c.Path), c.Systemd);
  }
}

TEST(AutostartQuoting, LabelsStayOnOneLineAndKeepTheirPercent) {
  // Each line of a unit is a setting of its own, so a line break in the label would start a new
  // one. It has to become a space, which leaves the text harmlessly inside Description. The search
  // below begins with a line break for that reason: the same words within the description do not
  // count.
  const std::string unit = tool::WallpaperUnit("A\nExecStart=/bin/evil 5%", "/p");
  EXPECT_EQ(unit.find("\nExecStart=/bin/evil"), std::string::npos);
  EXPECT_NE(unit.find("Description=A ExecStart=/bin/evil 5%% (lumivale wallpaper)\n"), std::string::npos);
  const std::string entry = tool::AutostartEntry("A\nExec=/bin/evil", "/p");
  EXPECT_EQ(entry.find("\nExec=/bin/evil"), std::string::npos);
}

class WallpaperCommandTest : public ToolTest {
protected:
  TTempDir dir;
  std::string home = dir / "home";
  std::string config = dir / "config home";
  std::string run = dir / "run";
  std::string bin = dir / "bin";
  TEnvGuard homeGuard{"HOME", home};
  TEnvGuard configGuard{"XDG_CONFIG_HOME", config};
  TEnvGuard dataGuard{"XDG_DATA_HOME", std::nullopt};
  TEnvGuard runGuard{"XDG_RUNTIME_DIR", run};
  // A systemctl of the test's own, which writes down how it was called.
  TEnvGuard pathGuard{"PATH", bin + ":/usr/bin:/bin"};
  std::string entry = config + "/autostart/lumivale-wallpaper.desktop";
  std::string unit = config + "/systemd/user/lumivale-wallpaper.service";

  void SetUp() override {
    ToolTest::SetUp();
    // The runtime folder gets mode 0700 explicitly, since the mode create_directories leaves
    // depends on the umask.
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    std::filesystem::create_directories(bin);
    // The script adds its arguments as one line to the file calls beside itself, so the file keeps
    // both the number and the order of the calls.
    WriteFile(bin + "/systemctl", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\n");
    ::chmod((bin + "/systemctl").c_str(), 0755);
    TProjectBytes project;
    // The bundle follows 3000 other bytes, so it has to be found behind them, and the file name
    // has spaces and a percent sign for enable to deal with.
    WriteFile(dir / "My Lake 100%.scr",
              Cat({Bytes(3000, 0x7f),
                   BundleOf({Bytes(HeaderText({"ZQHeader.dat", "Lake.zqp"})), Bytes(project.Build())})}));
  }
  int Wallpaper(const std::string& args, std::string* out) {
    return Studio("wallpaper " + args + " --config-dir " + Quote(dir / "xss"), out);
  }
  // No file means systemctl was never called, which reads as an empty string.
  std::string Calls() { return std::filesystem::exists(bin + "/calls") ? ReadFile(bin + "/calls") : ""; }
};

TEST_F(WallpaperCommandTest, EnableWritesBothFilesThatRunTheInstalledCopy) {
  std::string out;
  ASSERT_EQ(Wallpaper("enable " + Quote(dir / "My Lake 100%.scr"), &out), 0) << out;
  // The installed name is cleaned: spaces become hyphens and the percent sign goes, so "My Lake
  // 100%.scr" is stored as My-Lake-100.scr.
  const std::string copy = home + "/.local/lib/lumivale/My-Lake-100.scr";
  EXPECT_TRUE(std::filesystem::exists(copy)) << out;
  EXPECT_NE(ReadFile(home + "/.xscreensaver").find(copy), std::string::npos);

  const std::string desktop = ReadFile(entry);
  EXPECT_NE(desktop.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nExec=" + copy + " --wallpaper\n"), std::string::npos) << desktop;
  const std::string service = ReadFile(unit);
  for (const char* line : {"[Unit]\n", "\nPartOf=graphical-session.target\n", "\nAfter=graphical-session.target\n",
                           "\n[Install]\nWantedBy=graphical-session.target\n"})
    EXPECT_NE(service.find(line), std::string::npos) << line << service;
  EXPECT_NE(service.find("\nExecStart=\"" + copy + "\" --wallpaper\n"), std::string::npos) << service;
  // The reload has to come first, so that systemd knows the new unit when it is enabled. The
  // comparison is exact, so an extra call fails too.
  EXPECT_EQ(Calls(), "--user daemon-reload\n--user enable lumivale-wallpaper.service\n");

  // Enabling again replaces the files, with no temporary left beside them.
  ASSERT_EQ(Wallpaper("enable " + Quote(dir / "My Lake 100%.scr"), &out), 0) << out;
  EXPECT_EQ(ReadFile(unit), service);
  // Counts the entries in the folder; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config + "/autostart"), {}), 1);
}

TEST_F(WallpaperCommandTest, DisableLeavesNothingOfOursAndStatusSaysNonePlays) {
  std::string out;
  ASSERT_EQ(Wallpaper("enable " + Quote(dir / "My Lake 100%.scr"), &out), 0) << out;
  ASSERT_EQ(Studio("wallpaper status", &out), 0) << out;
  EXPECT_NE(out.find("no wallpaper plays\n"), std::string::npos) << out;
  EXPECT_NE(out.find("started with the session by " + unit), std::string::npos) << out;

  // Something of the user's own in autostart stays, and so does its folder.
  WriteFile(config + "/autostart/other.desktop", "[Desktop Entry]\n");
  // Clears what enable recorded, so that the next check sees the calls of disable alone.
  std::filesystem::remove(bin + "/calls");
  ASSERT_EQ(Studio("wallpaper disable", &out), 0) << out;
  EXPECT_EQ(Calls(), "--user disable lumivale-wallpaper.service\n");
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(std::filesystem::exists(config + "/autostart/other.desktop"));
  // The systemd folder held nothing but the unit and goes with it, while autostart stays because
  // of other.desktop.
  EXPECT_FALSE(std::filesystem::exists(config + "/systemd")) << out;
  EXPECT_NE(out.find("no wallpaper plays"), std::string::npos) << out;
  // The registered screensaver stays: disable takes the start with the session only.
  EXPECT_TRUE(std::filesystem::exists(home + "/.local/lib/lumivale/My-Lake-100.scr"));

  ASSERT_EQ(Studio("wallpaper status", &out), 0) << out;
  EXPECT_EQ(out, "no wallpaper plays\nnot started with the session\n");
}

// A wallpaper that plays, as far as its control socket shows: it answers status with a
// line of its own and takes the other commands down.
class TFakeWallpaper {
public:
  // The socket listens before the thread starts, so a command run right after construction can
  // already connect. The path comes from the same lock path function the platform code offers, not
  // from a fixed string.
  TFakeWallpaper() {
    const std::string why = FServer.Listen(ControlSocketPath(WallpaperLockPath()));
    EXPECT_EQ(why, "");
    FThread = std::thread([this] {
      while (!FDone) {
        // The wait ends after 50 ms even if nobody connects, so the loop sees FDone soon after it
        // is set.
        pollfd p{FServer.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
          FServer.Serve([this](const std::string& command) {
            // Commands arrive on the server thread while the test reads the list from its own,
            // hence the lock here and in Heard.
            const std::lock_guard<std::mutex> hold(FMutex);
            FHeard.push_back(command);
            return command == "status" ? std::string("ok Lake.scr on HDMI-1 1920x1080, paused: session locked")
                                       : std::string("ok");
          });
      }
    });
  }
  // The thread uses the other members, so it must have ended before they are destroyed; a
  // std::thread still joinable at that point would end the program.
  ~TFakeWallpaper() {
    FDone = true;
    FThread.join();
  }
  std::vector<std::string> Heard() {
    const std::lock_guard<std::mutex> hold(FMutex);
    return FHeard;
  }

private:
  TControlServer FServer;
  std::atomic<bool> FDone{false};
  std::mutex FMutex;
  std::vector<std::string> FHeard;
  std::thread FThread;
};

TEST_F(WallpaperCommandTest, StatusAndDisableReachTheWallpaperThatPlays) {
  TFakeWallpaper wallpaper;
  std::string out;
  ASSERT_EQ(Studio("wallpaper status", &out), 0) << out;
  // The reply's leading "ok " is taken off before printing. The second line is there because this
  // test never enabled anything.
  EXPECT_EQ(out, "Lake.scr on HDMI-1 1920x1080, paused: session locked\nnot started with the session\n");
  ASSERT_EQ(Studio("wallpaper disable", &out), 0) << out;
  EXPECT_NE(out.find("the wallpaper stops"), std::string::npos) << out;
  // Exactly one command for each run, in order: disable sends stop without asking for the status
  // first.
  EXPECT_EQ(wallpaper.Heard(), (std::vector<std::string>{"status", "stop"}));
}

TEST_F(WallpaperCommandTest, RefusalsChangeNothing) {
  std::string out;
  // A missing action, an unknown one and a surplus word are all usage errors with code 2. The
  // broken file below is a proper command that fails in its work, so it gives 1.
  EXPECT_EQ(Studio("wallpaper", &out), 2) << out;
  EXPECT_EQ(Studio("wallpaper start", &out), 2) << out;
  EXPECT_EQ(Studio("wallpaper disable now", &out), 2) << out;
  WriteFile(dir / "broken.scr", "not a screensaver");
  EXPECT_EQ(Wallpaper("enable " + Quote(dir / "broken.scr"), &out), 1) << out;
  // Even the settings folder must not exist, so enable has to reject the file before it creates
  // anything there.
  EXPECT_FALSE(std::filesystem::exists(config)) << out;
  EXPECT_EQ(Calls(), "");
}

}  // namespace
