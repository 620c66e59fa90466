// lumivale-studio wallpaper enable / disable / status: starts a registered screensaver as
// the living wallpaper with the graphical session, takes that away again, and says what
// the wallpaper plays.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/uMessages.h"
#include "core/uPaths.h"
#include "platform/uControlSocket.h"
#include "platform/uInstanceLock.h"
#include "tools/uAutostartFiles.h"
#include "tools/uToolCommands.h"
#include "tools/uUserInstall.h"

namespace lumi::tool {
namespace {

namespace fs = std::filesystem;

// An empty field means the option was not given; Enable passes on only those that hold text, so
// register's own defaults stay in force.
struct TEnableArgs {
  std::string Target, Name, ConfigDir, Player;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("TARGET", Target)
        .Text("--name", "NAME", Name)
        .Help("the name to register under")
        .Text("--config-dir", "DIR", ConfigDir)
        .Help("where register puts the settings description")
        .Text("--player", "PATH", Player)
        .Help("the player file for a screensaver built elsewhere");
    return options;
  }
};

// One hand-written text for three verbs: nothing derives it from TEnableArgs, so an option added
// there has to be added here too.
const std::string kUsage =
    "usage: lumivale-studio wallpaper enable TARGET [--name NAME] [--config-dir DIR] [--player PATH]\n"
    "                                  | disable | status\n"
    "\n"
    "enable installs the built screensaver TARGET as 'register' does (the options are\n"
    "register's) and has its installed copy play as the desktop's living wallpaper from the\n"
    "next graphical session on: it writes an XDG autostart entry,\n"
    "  $XDG_CONFIG_HOME/autostart/lumivale-wallpaper.desktop,\n"
    "and a systemd user unit bound to graphical-session.target,\n"
    "  $XDG_CONFIG_HOME/systemd/user/lumivale-wallpaper.service\n"
    "($XDG_CONFIG_HOME defaults to ~/.config), each running 'COPY --wallpaper'. Where\n"
    "systemctl is found, 'systemctl --user daemon-reload' and 'enable' follow (a failure is\n"
    "a note). A session that reads both starts it twice: the second start hands the same\n"
    "scene to the first and ends. Enabling again replaces both files.\n"
    "disable takes both files away ('systemctl --user disable' first, where systemctl is\n"
    "found) and stops the wallpaper that plays; the registered screensaver stays\n"
    "('unregister NAME' takes it away).\n"
    "status prints what the wallpaper plays on which monitor and whether it is paused and\n"
    "why (as 'lumivale --wallpaper-status' does), or that none plays, and whether it starts\n"
    "with the session.\n"
    "\n"
    "Exit codes: 0 done, 1 refused (see register; a file that cannot be written or removed),\n"
    "2 usage.\n";

struct TFiles {
  std::string Entry, Unit;
};

// Enable, Disable and Status all get their paths here, so they meet the same files as long as
// XDG_CONFIG_HOME is the same for each run.
TFiles FilesFor(const std::string& home) {
  const std::string config = ConfigHome(home);
  return {AutostartEntryPath(config), WallpaperUnitPath(config)};
}

// systemctl on PATH, or "".
std::string FindSystemctl() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // For "/usr/bin::/bin" (14 characters) the pieces are [0,8), the empty [9,9) and [10,14); start
  // then becomes 15 and the loop ends. An unset PATH gives one empty piece, and so "".
  size_t start = 0;
  while (start <= dirs.size()) {
    // The last piece has no ':' after it. Without min its end would be npos, and npos + 1 wraps to
    // 0, starting the search over for ever.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    // An empty piece in PATH stands for the current folder; it is skipped, so what runs does not
    // depend on where the command is started.
    if (!dir.empty()) {
      const std::string file = JoinPath(dir, "systemctl");
      if (::access(file.c_str(), X_OK) == 0) return file;
    }
    start = end + 1;
  }
  return std::string();
}

// Runs `systemctl --user WORDS...` without a shell; a failure is a note, never an error:
// the files are what enable and disable are about.
void Systemctl(const std::string& systemctl, const std::vector<std::string>& words) {
  std::vector<std::string> argv{systemctl, "--user"};
  argv.insert(argv.end(), words.begin(), words.end());
  // These pointers lead into argv's strings, so argv must stay unchanged until execv has read
  // them; the closing null marks the end of the list.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  // The child writes to the same stdout by itself. When that is a pipe or a file, lines still
  // buffered here would otherwise come out after systemctl's.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  // If waitpid fails other than by EINTR, the -1 stays and does not read as a normal exit. That
  // case, a failed fork, a failed exec (127) and a nonzero exit all end in the note below.
  int status = -1;
  if (pid == 0) {
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  if (pid > 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  std::string line = "systemctl --user";
  for (const std::string& w : words) line += " " + w;
  if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) std::printf("ran %s\n", line.c_str());
  else std::printf("note: '%s' did not succeed; the unit is used once it is run\n", line.c_str());
}

// Sends command to the wallpaper's control socket; nullopt when none plays (or it did
// not answer), else its reply.
std::optional<std::string> Tell(const std::string& command) {
  // SendControl returns the reason of a failure, so an empty result means that reply was filled.
  std::string reply;
  if (!SendControl(ControlSocketPath(WallpaperLockPath()), command, reply).empty()) return std::nullopt;
  return reply;
}

int Enable(const TCommand& self, const TArgs& args) {
  TEnableArgs a;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  // The NAME register will choose, so that the files can name its copy.
  if (a.Name.empty()) a.Name = SafeName(ChangeFileExt(ExtractFileName(a.Target), ""));
  // The name is passed even when it was derived above, so that register and InstalledCopy below
  // work from the same one.
  TArgs registerArgs{a.Target, "--name", a.Name};
  if (!a.ConfigDir.empty()) registerArgs.insert(registerArgs.end(), {"--config-dir", a.ConfigDir});
  if (!a.Player.empty()) registerArgs.insert(registerArgs.end(), {"--player", a.Player});
  for (const TCommand& c : Commands())
    if (c.Name == "register") {
      // Register runs in this process and comes first: when it refuses, its status is returned
      // before either startup file is touched.
      if (const int status = c.Run(c, registerArgs); status != 0) return status;
    }
  const std::string home = HomeDir();
  const std::string copy = InstalledCopy(home, a.Name);
  if (!FileExists(copy)) return Fail(copy + ": not installed");
  const TFiles f = FilesFor(home);
  WriteWhole(f.Entry, AutostartEntry(a.Name, copy), 0644);
  std::printf("autostart entry %s\n", f.Entry.c_str());
  WriteWhole(f.Unit, WallpaperUnit(a.Name, copy), 0644);
  std::printf("systemd user unit %s\n", f.Unit.c_str());
  if (const std::string systemctl = FindSystemctl(); !systemctl.empty()) {
    // The reload comes first so that the user manager knows the unit just written. Enabling
    // without --now only links it to its target; nothing starts in this session.
    Systemctl(systemctl, {"daemon-reload"});
    Systemctl(systemctl, {"enable", "lumivale-wallpaper.service"});
  }
  std::printf("%s plays as the wallpaper from the next session on ('%s --wallpaper &' starts it now;\n"
              "'lumivale-studio wallpaper disable' takes it away)\n",
              a.Name.c_str(), copy.c_str());
  return 0;
}

int Disable(const TCommand& self, const TArgs& args) {
  if (!args.empty()) return UsageError(self, "disable takes no arguments");
  const std::string home = HomeDir();
  const TFiles f = FilesFor(home);
  // Before the unit goes: systemctl finds what to take out of the target's wants by it.
  if (const std::string systemctl = FindSystemctl(); !systemctl.empty() && Exists(f.Unit))
    Systemctl(systemctl, {"disable", "lumivale-wallpaper.service"});
  // A file that cannot be removed sets the exit code but stops nothing: the other file, the
  // folders and the playing wallpaper still get their turn.
  int status = 0;
  for (const std::string& file : {f.Entry, f.Unit}) {
    // A missing file is no failure, so disabling twice gives 0 both times.
    if (!Exists(file)) continue;
    if (std::remove(file.c_str()) == 0) {
      std::printf("removed %s\n", file.c_str());
    } else {
      Warn("cannot remove " + file + ": " + std::strerror(errno));
      status = 1;
    }
  }
  // The folders enable may have made go when nothing else is in them.
  const std::string config = ConfigHome(home);
  // rmdir refuses a folder that still holds something, and that refusal is ignored. The inner
  // systemd/user has to go before systemd, which is not empty until then.
  for (const std::string& d : {config + "/autostart", config + "/systemd/user", config + "/systemd"})
    if (::rmdir(d.c_str()) == 0) std::printf("removed the empty folder %s\n", d.c_str());
  if (const std::optional<std::string> reply = Tell("stop"))
    std::printf(*reply == "ok" ? "the wallpaper stops\n" : "the wallpaper answered: %s\n", reply->c_str());
  else
    std::printf("no wallpaper plays\n");
  return status;
}

int Status(const TCommand& self, const TArgs& args) {
  if (!args.empty()) return UsageError(self, "status takes no arguments");
  // Only a leading "ok " is cut: "ok paused" prints "paused", while a bare "ok" or an error reply
  // prints whole.
  if (const std::optional<std::string> reply = Tell("status"))
    std::printf("%s\n", reply->rfind("ok ", 0) == 0 ? reply->substr(3).c_str() : reply->c_str());
  else
    std::printf("no wallpaper plays\n");
  const TFiles f = FilesFor(HomeDir());
  // This tells only whether the files exist, not whether systemd has the unit enabled; with both
  // present, both lines are printed.
  const bool entry = Exists(f.Entry), unit = Exists(f.Unit);
  if (!entry && !unit) std::printf("not started with the session\n");
  if (entry) std::printf("started with the session by %s\n", f.Entry.c_str());
  if (unit) std::printf("started with the session by %s\n", f.Unit.c_str());
  return 0;
}

int Run(const TCommand& self, const TArgs& args) {
  if (args.empty()) return UsageError(self, "enable, disable or status?");
  const TArgs rest(args.begin() + 1, args.end());
  if (args[0] == "enable") return Enable(self, rest);
  if (args[0] == "disable") return Disable(self, rest);
  if (args[0] == "status") return Status(self, rest);
  return UsageError(self, "'" + args[0] + "' is none of enable, disable and status");
}

// kUsage must stay above this line: objects in one source file are initialised in order, and the
// registrar takes the text at startup.
const TCommandRegistrar kWallpaper({"wallpaper", "start the living wallpaper with the session, or stop that",
                                    kUsage, Run});

}  // namespace
}  // namespace lumi::tool
