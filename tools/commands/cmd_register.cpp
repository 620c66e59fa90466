// lumivale-studio register / unregister: installs a built screensaver for the user the way
// xscreensaver finds its screensavers, and takes it away again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/uAnsiText.h"
#include "core/uAtomicFile.h"
#include "core/uErrors.h"
#include "core/uFileCopy.h"
#include "core/uFileLock.h"
#include "core/uFileRead.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "project/uBundleBuilder.h"
#include "project/uZQProject.h"
#include "tools/uPlayerFile.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"
#include "tools/uUserInstall.h"
#include "tools/uXscreensaverFiles.h"

namespace lumi::tool {
namespace {

namespace fs = std::filesystem;

const char kDefaultConfigDir[] = "/usr/share/xscreensaver/config";

struct TRegisterArgs {
  std::string Target, Name, ConfigDir = kDefaultConfigDir, Player;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("TARGET", Target)
        .Text("--name", "NAME", Name)
        .Help("the name to register under")
        .Text("--config-dir", "DIR", ConfigDir)
        .Help("where the settings description goes")
        .Text("--player", "PATH", Player)
        .Help("the player file for a screensaver built elsewhere");
    return options;
  }
};

struct TUnregisterArgs {
  std::string Name, ConfigDir = kDefaultConfigDir;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("NAME", Name).Text("--config-dir", "DIR", ConfigDir).Help("where register put the settings description");
    return options;
  }
};

const std::string kRegisterUsage = TRegisterArgs().Options().Usage("register", std::string(
    "Installs the built screensaver TARGET for this user, for xscreensaver:\n"
    "  - copies it to ~/.local/lib/lumivale/NAME.scr, and its settings file (TARGET with\n"
    "    the extension .ini, as the settings dialog writes it) to NAME.ini when the copy\n"
    "    has none yet; a screensaver built on Windows (or a bare bundle)\n"
    "    is made into one that runs here on the way, its bundle carried by the player\n"
    "    (see 'convert'; --player names the player file);\n"
    "  - adds it to the programs: list of ~/.xscreensaver (made when missing), keeping\n"
    "    every other line, with the file as it was saved in ~/.xscreensaver.bak;\n"
    "  - writes its settings description, name.scr.xml (lower-case), to DIR, where\n"
    "    xscreensaver's settings program reads them (default /usr/share/xscreensaver/config,\n"
    "    writable by root only: without the right, the command says how to copy it there\n"
    "    from ~/.local/share/lumivale/xscreensaver/);\n"
    "  - writes a screensaver entry for MATE and Xfce to\n"
    "    ~/.local/share/applications/screensavers/lumivale-NAME.desktop.\n"
    "NAME may hold letters, digits, '.', '_', '+' and '-'; it defaults to TARGET's file\n"
    "name without its extension, every other character made '-' (\"Moonlit Lake.scr\"\n"
    "gives Moonlit-Lake). The command prints the NAME it used; 'unregister NAME' takes it\n"
    "away. xscreensaver's list shows the project's title. Registering again replaces the\n"
    "copy, the settings description and the MATE/Xfce entry, and leaves the programs: entry\n"
    "and a NAME.ini the copy already has as they are.\n"),
    std::string(kPlayerSearchHelp) +
    "Exit codes: 0 registered, 1 refused (no bundle in TARGET, a file that cannot be written), 2 usage.\n");

const std::string kUnregisterUsage = TUnregisterArgs().Options().Usage("unregister",
    "Takes away what 'register' installed under NAME: the programs: entry of ~/.xscreensaver\n"
    "(every other line kept, the file as it was saved in ~/.xscreensaver.bak), the copy\n"
    "and its .ini, the settings descriptions and the MATE/Xfce entry, then the folders\n"
    "register made when they are left empty; each is named as it goes. NAME may also be\n"
    "given as the file or list shows it (\"My Lake\" for My-Lake). Nothing registered\n"
    "under NAME: nothing changes.\n",
    "Exit codes: 0 done, 1 a file that cannot be changed, 2 usage.\n");

struct TPlaces {
  std::string LibDir;      // ~/.local/lib/lumivale/
  std::string Copy;        // LibDir + NAME.scr
  std::string XssFile;     // ~/.xscreensaver
  std::string Staged;      // ~/.local/share/lumivale/xscreensaver/name.scr.xml
  std::string Description; // DIR/name.scr.xml
  std::string Desktop;     // ~/.local/share/applications/screensavers/lumivale-NAME.desktop
};

// Labels go into other programs' files (~/.xscreensaver, which xscreensaver refuses past
// a size, the settings description, the desktop entry): a title of any length is cut.
constexpr size_t kMaxLabelChars = 100;

// The project's title as a label in xscreensaver's list and a desktop entry: UTF-8, one
// line, no quote or backslash (they would end or escape the quoted label of the list), at
// most kMaxLabelChars characters (a warning says so when it is cut).
std::string Label(const std::string& title, const std::string& name) {
  std::string label;
  size_t chars = 0;
  bool cut = false;
  const std::string utf8 = AnsiToUtf8(title);
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto u = static_cast<unsigned char>(c);
    if ((u & 0xC0) != 0x80 && ++chars > kMaxLabelChars) {
      cut = true;
      break;
    }
    // C1 controls (U+0080..U+009F, from the bytes Windows-1252 leaves undefined) are
    // controls to a terminal and a desktop as much as the C0 ones.
    if (u == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      label += ' ';
      ++i;
    } else if (u < 0x20 || u == 0x7F) {
      label += ' ';
    } else if (c == '"') {
      label += '\'';
    } else if (c == '\\') {
      label += '/';
    } else {
      label += c;
    }
  }
  if (cut) Warn("the title is longer than " + std::to_string(kMaxLabelChars) + " characters: the label keeps the first " +
                std::to_string(kMaxLabelChars));
  const size_t first = label.find_first_not_of(' ');
  if (first == std::string::npos) return name;
  return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

// xscreensaver runs the command through the shell and its settings program splits it at
// white space: the path must need no quoting.
bool PlainPath(const std::string& path) {
  for (char c : path)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("/._+-@", c)) return false;
  return true;
}

std::string DataHome(const std::string& home) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  return (xdg && xdg[0] == '/') ? std::string(xdg) : home + "/.local/share";
}

TPlaces PlacesFor(const std::string& home, const std::string& name, const std::string& configDir) {
  TPlaces p;
  p.Copy = InstalledCopy(home, name);
  p.LibDir = ExtractFilePath(p.Copy);
  p.XssFile = home + "/.xscreensaver";
  const std::string descName = XssDescriptionName(p.Copy);
  p.Staged = DataHome(home) + "/lumivale/xscreensaver/" + descName;
  p.Description = IncludeTrailingSlash(configDir) + descName;
  p.Desktop = DataHome(home) + "/applications/screensavers/lumivale-" + name + ".desktop";
  return p;
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// ~/.xscreensaver as it is, false when there is none; one that is there but cannot be read
// throws with the reason, so that it is never replaced by a list holding our entry alone.
// xscreensaver's own files are a few KB: register refuses one past 16 MB, but unregister
// takes a larger one (an entry with a huge label written before labels were cut) so that
// it can take our entry out of it.
bool ReadXssFile(const std::string& path, std::string& out, size_t limit = 16u << 20) {
  std::optional<std::string> text = ReadFileIfExists(path, limit);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

// The settings file beside the target goes with the copy when the copy has none yet; it
// may hold what the user keeps private, so the copy is readable by the user alone.
void CopySettingsBeside(const std::string& target, const std::string& copy) {
  const std::string ini = ChangeFileExt(target, ".ini"), copyIni = ChangeFileExt(copy, ".ini");
  struct stat st {};
  if (FileExists(copyIni) || ::lstat(ini.c_str(), &st) != 0) return;
  std::string bytes, why;
  mode_t mode = 0;
  if (!ReadForCopy(ini, true, bytes, mode, why)) {
    Warn(why + ": not copied");
    return;
  }
  WriteWhole(copyIni, bytes, mode & 0600);
}

mode_t ModeOf(const std::string& path, mode_t otherwise) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : otherwise;
}

// Replaces ~/.xscreensaver with text, the old file saved beside it first.
void UpdateXssFile(const TPlaces& p, const std::string& old, bool existed, const std::string& text) {
  if (existed) WriteWhole(p.XssFile + ".bak", old, 0600);
  WriteWhole(p.XssFile, text, ModeOf(p.XssFile, 0644));
}

std::string DesktopEntry(const std::string& label, const std::string& copy) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + label + "\n"
         "Comment=A lumivale living picture\n"
         "TryExec=" + copy + "\n"
         "Exec=" + copy + " -root\n"
         "StartupNotify=false\n"
         "Terminal=false\n"
         "Categories=Screensaver;\n"
         "OnlyShowIn=MATE;XFCE;\n";
}

bool RemoveFile(const std::string& path, std::string& failed) {
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
  failed = path + ": " + std::strerror(errno);
  return false;
}

// The NAME of another copy in libDir whose name differs from `name` only in case; empty
// when there is none.
std::string SameNameOtherCase(const std::string& libDir, const std::string& name) {
  std::error_code ec;
  const std::string want = XssDescriptionName(name + ".scr");
  for (const auto& e : fs::directory_iterator(libDir, ec)) {
    const std::string file = e.path().filename().string();
    if (file.size() > 4 && file.ends_with(".scr") && file != name + ".scr" && XssDescriptionName(file) == want)
      return file.substr(0, file.size() - 4);
  }
  return std::string();
}

int RunRegister(const TCommand& self, const TArgs& args) {
  TRegisterArgs a;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  std::string &target = a.Target, &name = a.Name, &configDir = a.ConfigDir, &player = a.Player;
  const bool named = !name.empty();
  if (!named) name = SafeName(ChangeFileExt(ExtractFileName(target), ""));
  if (!ValidName(name))
    return UsageError(self, "NAME '" + name + "' must be letters, digits, '.', '_', '+' or '-'" +
                                (named ? " (such as " + SafeName(name) + ")" : std::string(" (give one with --name)")));
  if (!FileExists(target)) return Fail(target + ": no such file");
  TCarrierKind carrier = TCarrierKind::ckNone;
  if (!BundleCarrier(target, carrier))
    return Fail(target + ": no bundle found (build it with 'lumivale-studio build')");
  // A damaged copy (cut short, a bad header, no project) would only show its error to
  // xscreensaver's black screen: refuse it here, with the reason the player would give.
  // xscreensaver's list shows the project's title.
  std::string title;
  try {
    title = CheckBundledProject(target);
  } catch (const std::exception& e) {
    return Fail(std::string(e.what()) + "; not registered");
  }
  const std::string label = Label(title, name);

  const std::string home = HomeDir();
  const TPlaces p = PlacesFor(home, name, configDir);
  if (!PlainPath(p.Copy)) return Fail(p.Copy + ": xscreensaver cannot run a path with these characters");
  // The settings description is named in lower case: two NAMEs that differ only in case
  // would share it, and unregistering one would take it from the other.
  if (const std::string other = SameNameOtherCase(p.LibDir, name); !other.empty())
    return Fail("NAME '" + name + "' differs only in case from the registered '" + other +
                "' (unregister that first, or give another with --name)");

  // From the read of ~/.xscreensaver to its replacement: runs at the same time each add
  // their entry to what the one before wrote.
  const TFileLock lock(p.XssFile);
  RemoveStaleTemporaries(p.XssFile);
  RemoveStaleTemporaries(p.XssFile + ".bak");
  std::string old;
  const bool existed = ReadXssFile(p.XssFile, old);

  // The copy first: the list never names a file that is not there.
  if (carrier != TCarrierKind::ckWindows && carrier != TCarrierKind::ckNone) {
    std::string bytes, why;
    mode_t targetMode = 0;
    if (!ReadForCopy(target, false, bytes, targetMode, why)) return Fail("cannot read " + why);
    WriteWhole(p.Copy, bytes, 0755);
  } else {
    // Linux cannot run a Windows program, nor a bundle with no program before it: the
    // player carries the bundle instead.
    player = FindPlayer(player);
    if (player.empty()) return Fail("no player file found beside " + ProgramPath() + " (give one with --player)");
    fs::create_directories(p.LibDir);
    CopyBundleOntoPlayer(target, player, p.Copy);
    std::printf("%s: the bundle (carried by: %s) now rides on the player %s\n", target.c_str(),
                CarrierKindName(carrier), player.c_str());
  }
  CopySettingsBeside(target, p.Copy);
  std::printf("copied to %s\n", p.Copy.c_str());

  const std::string text = AddXssProgram(existed ? old : std::string(), label, p.Copy);
  if (!existed || text != old) {
    UpdateXssFile(p, old, existed, text);
    std::printf("added to %s\n", p.XssFile.c_str());
  } else {
    std::printf("already in %s\n", p.XssFile.c_str());
  }

  const std::string description = XssDescription(ExtractFileName(p.Copy), XmlText(label));
  WriteWhole(p.Staged, description, 0644);
  const std::string install = "  sudo install -m 644 " + p.Staged + " " + IncludeTrailingSlash(configDir) + "\n";
  std::error_code dirError;
  if (fs::is_directory(configDir, dirError) && ::access(configDir.c_str(), W_OK) != 0 && errno == EACCES) {
    // The folder is root's, as it is on every system: this is the step left to do, not
    // a failure.
    std::printf("settings description %s\n"
                "  %s belongs to root; to have xscreensaver's settings show this screensaver's\n"
                "  options, put the description there once:\n%s",
                p.Staged.c_str(), configDir.c_str(), install.c_str());
  } else {
    try {
      WriteWhole(p.Description, description, 0644);
      std::printf("settings description %s\n", p.Description.c_str());
    } catch (const std::exception& e) {
      std::printf("settings description %s\n", p.Staged.c_str());
      Warn(std::string(e.what()) + "\n  xscreensaver's settings show its options once it is there:\n" + install);
    }
  }
  WriteWhole(p.Desktop, DesktopEntry(label, p.Copy), 0644);
  std::printf("MATE/Xfce entry %s\n", p.Desktop.c_str());
  std::printf("registered as %s ('lumivale-studio unregister %s' takes it away)\n", name.c_str(), name.c_str());
  return 0;
}

// "; registered: A, B" from the copies in ~/.local/lib/lumivale, or "".
std::string RegisteredNames(const std::string& home) {
  std::string names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home + "/.local/lib/lumivale", ec)) {
    if (e.path().extension() != ".scr") continue;
    names += (names.empty() ? "; registered: " : ", ") + e.path().stem().string();
  }
  return names;
}

int RunUnregister(const TCommand& self, const TArgs& args) {
  TUnregisterArgs a;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  std::string &name = a.Name, &configDir = a.ConfigDir;
  const std::string home = HomeDir();
  // The name as xscreensaver's list or the file shows it ("My Lake") stands for the NAME
  // register made of it ("My-Lake").
  if (!ValidName(name) || !FileExists(PlacesFor(home, name, configDir).Copy)) {
    const std::string safe = SafeName(name);
    if (safe != name && FileExists(PlacesFor(home, safe, configDir).Copy)) {
      std::printf("'%s' is registered as %s\n", EscapeControls(name).c_str(), safe.c_str());
      name = safe;
    } else if (!ValidName(name)) {
      return UsageError(self, "NAME '" + name + "' is no registered name" + RegisteredNames(home));
    }
  }
  const TPlaces p = PlacesFor(home, name, configDir);

  const TFileLock lock(p.XssFile);
  RemoveStaleTemporaries(p.XssFile);
  RemoveStaleTemporaries(p.XssFile + ".bak");
  std::string old;
  if (ReadXssFile(p.XssFile, old, size_t{256} << 20)) {
    std::string text = RemoveXssProgram(old, p.Copy);
    if (text != old) {
      if (text == EmptyXssPrograms()) {
        // Nothing left but what register made: the file goes, as before register.
        WriteWhole(p.XssFile + ".bak", old, 0600);
        std::remove(p.XssFile.c_str());
      } else {
        UpdateXssFile(p, old, true, text);
      }
      std::printf("removed from %s\n", p.XssFile.c_str());
    }
  }
  int status = 0;
  bool any = false;
  // Another NAME of the same letters in another case (registered before they were
  // refused) still uses the description and the staged copy.
  const bool shared = !SameNameOtherCase(p.LibDir, name).empty();
  std::vector<std::string> files{p.Copy, ChangeFileExt(p.Copy, ".ini"), p.Desktop};
  if (!shared) files.insert(files.end(), {p.Staged, p.Description});
  for (const std::string& f : files) {
    const bool there = Exists(f);
    std::string failed;
    if (!RemoveFile(f, failed)) {
      if (f == p.Description) {
        Warn("cannot remove " + failed + "\n  sudo rm " + p.Description);
        continue;
      }
      Warn("cannot remove " + failed);
      status = 1;
    } else if (there) {
      std::printf("removed %s\n", f.c_str());
      any = true;
    }
  }
  // The folders register made go when nothing else is left in them.
  const std::string data = DataHome(home);
  for (const std::string& d : {p.LibDir, home + "/.local/lib/lumivale", ExtractFilePath(p.Staged),
                               data + "/lumivale", ExtractFilePath(p.Desktop)}) {
    std::string folder = d;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (::rmdir(folder.c_str()) == 0) std::printf("removed the empty folder %s\n", folder.c_str());
  }
  if (!any && status == 0)
    std::printf("nothing was registered as %s%s\n", name.c_str(), RegisteredNames(home).c_str());
  return status;
}

const TCommandRegistrar kRegister({"register", "install a built screensaver for xscreensaver", kRegisterUsage,
                                   RunRegister});
const TCommandRegistrar kUnregister({"unregister", "take away what register installed", kUnregisterUsage,
                                     RunUnregister});

}  // namespace
}  // namespace lumi::tool
