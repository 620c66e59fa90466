/*
 * Turns the player's arguments into a decision: which mode runs, what it plays and which settings
 * it overrides. ParseXssOptions goes first: it looks each word up in one option table, fills in
 * flags and overrides, and leaves the words it does not know in Rest. When no option chose a kind,
 * DecideLaunch reads Rest as a Windows-style command line. That order matters, since a playback
 * option left in front would be taken for the mode. The help is built from the same table, so
 * parser and help stay in step.
 */
#include "app/uRunModes.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "engine/uClock.h"
#include "project/uWaveParams.h"
#include "platform/uX11Window.h"

namespace lumi {

// The cut lets "/c:1234" select like "/C", but it also makes "/srv/x" look like "/S"; DecideLaunch
// sorts out such paths for the unbuilt player before calling this.
std::string MakeModeArg(const std::string& firstArg) {
  return UpperCaseAscii(firstArg.substr(0, 2));
}

std::string MakeHandleArg(const std::string& secondArg) { return UpperCaseAscii(secondArg); }

// "/X", "-X" or "X".
static bool IsLetterMode(const std::string& modeArg, char letter) {
  // Compares with a capital, so modeArg must come from MakeModeArg. A longer bare word matches
  // nothing: "play" arrives as "PL", which has no prefix.
  if (modeArg.size() == 1) return modeArg[0] == letter;
  return modeArg.size() == 2 && (modeArg[0] == '/' || modeArg[0] == '-') && modeArg[1] == letter;
}

TRunMode SelectMode(const std::string& modeArg, bool programIsExe) {
  if (IsLetterMode(modeArg, 'A')) return TRunMode::rmPassword;
  if (IsLetterMode(modeArg, 'P')) return TRunMode::rmPreview;
  if (IsLetterMode(modeArg, 'S')) return TRunMode::rmPlay;
  if (programIsExe) return TRunMode::rmPlay;
  if (modeArg.empty() || IsLetterMode(modeArg, 'C')) return TRunMode::rmSettings;
  return TRunMode::rmNothing;
}

bool ProgramIsExe(const std::string& programPath) {
  return UpperCaseAscii(ExtractFileExt(programPath)) == ".EXE";
}

// Lake.exe started without arguments gives true. The unbuilt player given Lake.scr gives false,
// although DecideLaunch passes programIsExe as true for it.
bool DecideWindowedMode(bool programIsExe, const std::string& firstArg) {
  return programIsExe && UpperCaseAscii(ExtractFileExt(firstArg)) != ".SCR";
}

// Goes by the file name alone, case included, so a renamed copy no longer counts. Whether a bundle
// is appended is a separate question, which main asks.
bool IsDevelopmentPlayer(const std::string& programPath) {
  const std::string name = ExtractFileName(programPath);
  return name == "lumivale" || name == "StandAloneScr.exe";
}

std::string UnbuiltUsage(const std::string& programName) {
  return "usage: " + programName + " FILE.scr    play a built screensaver or program (also -window FILE)\n"
         "       " + programName + " --help      every mode and option\n"
         "This is the player without a picture of its own: 'lumivale-studio build' makes a\n"
         "screensaver of a project by appending it to a copy of this program.\n";
}

// With an existing Lake.scr, "lumivale Lake.scr" gives rmPlay, that file as BundleSource, and full
// screen; Lake.exe would play in a window. If /srv/Lake.scr does not exist, the slash at index 4
// leads to rmNothing instead of mode S.
TLaunch DecideLaunch(const std::string& programPath, const std::vector<std::string>& args,
                     bool firstArgIsFile) {
  const std::string firstArg = args.empty() ? std::string() : args[0];
  const bool devPlayer = IsDevelopmentPlayer(programPath);
  const bool development = devPlayer && !firstArg.empty() && firstArgIsFile;
  // A file given to the unbuilt player counts as a program build, which leaves the choice of
  // window or full screen to that file's extension.
  const bool isExe = ProgramIsExe(programPath) || development;
  TLaunch l;
  // A file given to the development player plays, whatever its path begins with: its
  // first two characters are no mode letters ("/srv/...", "/proc/...", "-c"). A path to a
  // file that is not there is no mode either: a mode never holds a second '/'.
  if (development) l.Mode = TRunMode::rmPlay;
  else if (devPlayer && firstArg.find('/', 1) != std::string::npos) l.Mode = TRunMode::rmNothing;
  else l.Mode = SelectMode(MakeModeArg(firstArg), isExe);
  l.HandleArg = MakeHandleArg(args.size() > 1 ? args[1] : std::string());
  l.BundleSource = development ? firstArg : programPath;
  l.WindowedMode = DecideWindowedMode(isExe, firstArg);
  return l;
}

namespace {

// Decides only under which heading the help lists a row. The parser goes by Xss instead: -sound is
// listed with playback but handled by its id.
enum class TOptionGroup { ogXss, ogPlayback };
// The xscreensaver-style options the parser knows by name; the playback options set the
// overrides through Apply.
enum class TXssOptionId {
  xoNone, xoHelp, xoVersion, xoRoot, xoWindow, xoWindowId, xoWallpaper, xoSound, xoWallpaperStop, xoWallpaperPause,
  xoWallpaperResume, xoWallpaperStatus, xoRootPixmap
};

// One option of the player: its names without dashes (the first is the one help shows),
// the name of its value (null: a switch), its line of help, and either the xscreensaver
// option it is or how it sets the overrides (false: the value is refused; Why says what
// is wanted). The parser and the help both read this table.
struct TPlayerOption {
  const char* Names[2];
  const char* ValueName;
  TOptionGroup Group;
  const char* Help;
  TXssOptionId Xss;
  // Called only for rows whose Xss is xoNone, so those must have one; in the other rows it is
  // null.
  bool (*Apply)(TScrOverrides& o, const std::string& value);
  std::string Why;
};

// Field and value are template arguments, so each use is a plain function that fits the Apply
// pointer. A switch has no value to refuse, hence the constant true.
template <std::optional<bool> TScrOverrides::*Field, bool Value>
bool SetFlag(TScrOverrides& o, const std::string&) {
  o.*Field = Value;
  return true;
}

// The first match wins, so a name must not appear twice. A row with xoNone and a value also needs
// a Why, because the error texts are completed with it.
const TPlayerOption kPlayerOptions[] = {
    {{"window-id", nullptr}, "ID", TOptionGroup::ogXss,
     "play into the X11 window ID (decimal or 0x-hex) until SIGTERM", TXssOptionId::xoWindowId, nullptr, ""},
    {{"root", nullptr}, nullptr, TOptionGroup::ogXss, "play into $XSCREENSAVER_WINDOW, else the root window",
     TXssOptionId::xoRoot, nullptr, ""},
    {{"window", nullptr}, nullptr, TOptionGroup::ogXss, "play in a normal window", TXssOptionId::xoWindow, nullptr,
     ""},
    {{"wallpaper", nullptr}, nullptr, TOptionGroup::ogXss,
     "play behind the desktop on every monitor until stopped (silent unless -sound)", TXssOptionId::xoWallpaper,
     nullptr, ""},
    {{"root-pixmap", nullptr}, nullptr, TOptionGroup::ogXss,
     "with -wallpaper: draw into the root window's background (as where no window manager runs)",
     TXssOptionId::xoRootPixmap, nullptr, ""},
    {{"wallpaper-stop", nullptr}, nullptr, TOptionGroup::ogXss, "stop the wallpaper that plays; the desktop's own returns",
     TXssOptionId::xoWallpaperStop, nullptr, ""},
    {{"wallpaper-pause", nullptr}, nullptr, TOptionGroup::ogXss, "hold the wallpaper still (no frames, no sound)",
     TXssOptionId::xoWallpaperPause, nullptr, ""},
    {{"wallpaper-resume", nullptr}, nullptr, TOptionGroup::ogXss, "play the held wallpaper on",
     TXssOptionId::xoWallpaperResume, nullptr, ""},
    {{"wallpaper-status", nullptr}, nullptr, TOptionGroup::ogXss,
     "say whether the wallpaper plays, why not, and which monitors are covered", TXssOptionId::xoWallpaperStatus,
     nullptr, ""},
    {{"help", "h"}, nullptr, TOptionGroup::ogXss, "this text", TXssOptionId::xoHelp, nullptr, ""},
    {{"version", nullptr}, nullptr, TOptionGroup::ogXss, "the version", TXssOptionId::xoVersion, nullptr, ""},
    {{"speed", nullptr}, "PERCENT", TOptionGroup::ogPlayback, "animation speed, 100 is normal",
     TXssOptionId::xoNone,
     [](TScrOverrides& o, const std::string& v) {
       int32_t n = 0;
       if (!TryStrToInt(v, n) || n < kMinSpeed || n > kMaxSpeed) return false;
       o.Speed = n;
       return true;
     },
     "a percentage " + std::to_string(kMinSpeed) + ".." + std::to_string(kMaxSpeed)},
    {{"stretch", nullptr}, nullptr, TOptionGroup::ogPlayback, "fit the picture to the screen",
     TXssOptionId::xoNone, SetFlag<&TScrOverrides::Stretch, true>, ""},
    {{"no-stretch", nullptr}, nullptr, TOptionGroup::ogPlayback, "centre the picture instead",
     TXssOptionId::xoNone, SetFlag<&TScrOverrides::Stretch, false>, ""},
    {{"proportional", nullptr}, nullptr, TOptionGroup::ogPlayback,
     "when stretching, keep the picture's proportions", TXssOptionId::xoNone,
     SetFlag<&TScrOverrides::Proportional, true>, ""},
    {{"clock", nullptr}, "CORNER", TOptionGroup::ogPlayback, "show the clock in that corner",
     TXssOptionId::xoNone,
     [](TScrOverrides& o, const std::string& v) {
       const std::optional<int32_t> corner = ParseClockCorner(v);
       if (!corner) return false;
       // Naming a corner also turns the clock on. A later -no-clock hides it again but leaves
       // ClockPos set.
       o.ShowClock = true;
       o.ClockPos = *corner;
       return true;
     },
     kClockCornerValues},
    {{"no-clock", nullptr}, nullptr, TOptionGroup::ogPlayback, "hide the clock", TXssOptionId::xoNone,
     SetFlag<&TScrOverrides::ShowClock, false>, ""},
    {{"sound", nullptr}, nullptr, TOptionGroup::ogPlayback, "with -wallpaper: sound effects and music as set",
     TXssOptionId::xoSound, nullptr, ""},
    {{"no-sound", nullptr}, nullptr, TOptionGroup::ogPlayback, "no sound effects", TXssOptionId::xoNone,
     SetFlag<&TScrOverrides::Sound, false>, ""},
    {{"no-music", nullptr}, nullptr, TOptionGroup::ogPlayback, "no background music", TXssOptionId::xoNone,
     SetFlag<&TScrOverrides::Music, false>, ""},
};

// "-name" and "--name" are the same option.
std::string OptionName(const std::string& arg) {
  // The lengths matter: "--root" gives "root", a lone "-" gives "", and "--" falls to the second
  // test and gives "-", which names no option.
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() > 1 && arg[0] == '-') return arg.substr(1);
  return std::string();
}

// The whole name must match, case included, so "-win" and "-Root" are not found. The pointer leads
// into the constant table and must not be freed.
const TPlayerOption* FindPlayerOption(const std::string& arg) {
  const std::string name = OptionName(arg);
  if (name.empty()) return nullptr;
  for (const auto& opt : kPlayerOptions)
    for (const char* n : opt.Names)
      if (n && name == n) return &opt;
  return nullptr;
}

// The help lines of one group: "  -NAME VALUE" and, in a column, what it does; what the
// value takes follows in brackets.
std::string OptionLines(TOptionGroup group) {
  std::string out;
  for (const auto& opt : kPlayerOptions) {
    if (opt.Group != group) continue;
    std::string left = "  -";
    left += opt.Names[0];
    if (opt.Names[1]) {
      left += ", -";
      left += opt.Names[1];
    }
    if (opt.ValueName) {
      left += ' ';
      left += opt.ValueName;
    }
    // Help texts start at column 19, with at least one space before them: "  -window-id ID" is
    // padded from 15 to 19 characters, while "  -wallpaper-resume" already has 19 and grows to 20.
    left.resize(std::max<size_t>(left.size() + 1, 19), ' ');
    out += left + opt.Help;
    if (opt.ValueName && !opt.Why.empty()) {
      // What the value takes: after the help, or on a line of its own when it would not fit.
      const size_t lineStart = out.rfind('\n') + 1;
      // The 3 counts the space and the two brackets, so a line may reach exactly 88 characters.
      // For the first line rfind finds nothing, and npos + 1 wraps to 0, the start of the text.
      if (out.size() - lineStart + opt.Why.size() + 3 > 88) {
        out += '\n';
        out.append(left.size(), ' ');
      } else {
        out += ' ';
      }
      out += '(';
      out += opt.Why;
      out += ')';
    }
    out += "\n";
  }
  return out;
}

}  // namespace

// A Windows-style mode written with a dash: "-s", "-P", "-c:1234" (what follows the two
// characters is the dialog's parent window). Any other word that begins with a dash is an
// option, and one we do not know is refused rather than read as a mode by its first two
// characters ("-speeed" is no "-s").
static bool IsDashMode(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so "-s" and "-S" pass
  // alike.
  const char letter = static_cast<char>(arg[1] & ~0x20);
  if (letter != 'S' && letter != 'P' && letter != 'C' && letter != 'A') return false;
  return arg.size() == 2 || arg[2] == ':';
}

// A dash mode is accepted only as the first word: "-s" alone gives "", but "/s -c" gives "-c". A
// lone "-" counts as an ordinary word.
std::string UnknownOption(const std::vector<std::string>& rest) {
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& arg = rest[i];
    if (arg.size() < 2 || arg[0] != '-') continue;
    if (i == 0 && IsDashMode(arg)) continue;
    // The window id after /p or /a is a value, whatever it looks like.
    if (i == 1) {
      const std::string mode = MakeModeArg(rest[0]);
      if (mode.size() == 2 && (mode[0] == '/' || mode[0] == '-') && (mode[1] == 'P' || mode[1] == 'A')) continue;
    }
    return arg;
  }
  return std::string();
}

// For "-no-sound /s" this sets Overrides.Sound to false, puts "/s" in Rest and leaves Kind at
// xkNone, so the caller goes on to DecideLaunch. An error does not end the loop, so a later --help
// is still seen.
TXssOptions ParseXssOptions(const std::vector<std::string>& args) {
  TXssOptions out;
  bool root = false, window = false, wallpaper = false, help = false, version = false;
  std::string command;  // the last of -wallpaper-stop, -pause, -resume
  bool haveId = false;
  std::string badOption;
  for (size_t i = 0; i < args.size(); ++i) {
    const TPlayerOption* opt = FindPlayerOption(args[i]);
    // A second -window-id is no option of ours (the first one counts).
    if (!opt || (opt->Xss == TXssOptionId::xoWindowId && haveId)) {
      out.Rest.push_back(args[i]);
      continue;
    }
    std::string shown = "-";
    shown += opt->Names[0];
    // Each continue moves on to the next argument; only xoNone leaves the switch for the playback
    // code below.
    switch (opt->Xss) {
      case TXssOptionId::xoHelp: help = true; continue;
      case TXssOptionId::xoVersion: version = true; continue;
      case TXssOptionId::xoRoot: root = true; continue;
      case TXssOptionId::xoWindow: window = true; continue;
      case TXssOptionId::xoWallpaper: wallpaper = true; continue;
      case TXssOptionId::xoSound: out.Sound = true; continue;
      case TXssOptionId::xoRootPixmap: out.RootPixmap = true; continue;
      case TXssOptionId::xoWallpaperStop: command = "stop"; continue;
      case TXssOptionId::xoWallpaperPause: command = "pause"; continue;
      case TXssOptionId::xoWallpaperResume: command = "resume"; continue;
      case TXssOptionId::xoWallpaperStatus: command = "status"; continue;
      case TXssOptionId::xoWindowId: {
        haveId = true;
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        if (auto id = ParseWindowId(value)) {
          out.WindowId = *id;
        } else {
          out.Kind = TXssKind::xkBadWindowId;
          out.BadText = value;
        }
        // The value is used up even when it is bad, so it cannot turn up in Rest as well. Without
        // a value, i steps past the end and the loop stops.
        ++i;
        continue;
      }
      case TXssOptionId::xoNone: break;
    }
    std::string value;
    if (opt->ValueName) {
      if (i + 1 >= args.size()) {
        if (badOption.empty()) badOption = shown + " needs " + opt->Why;
        continue;
      }
      // The next word is the value whatever it looks like: "-speed -root" is refused as a bad
      // percentage and does not select the root mode.
      value = args[++i];
    }
    if (!opt->Apply(out.Overrides, value) && badOption.empty())
      badOption = shown + " takes " + opt->Why + ", not \"" + value + "\"";
  }
  // A bad playback value is reported ahead of an unknown option, even one that stands earlier on
  // the line.
  if (badOption.empty()) {
    const std::string unknown = UnknownOption(out.Rest);
    if (!unknown.empty()) badOption = "unknown option \"" + unknown + "\"";
  }
  // This order, not the position on the line, picks the one kind that counts. The empty
  // xkBadWindowId branch keeps Kind and BadText as the loop set them; without it a later branch,
  // at the latest the haveId one, would overwrite Kind.
  if (help) out.Kind = TXssKind::xkHelp;
  else if (version) out.Kind = TXssKind::xkVersion;
  else if (out.Kind == TXssKind::xkBadWindowId) {
  } else if (!badOption.empty()) {
    out.Kind = TXssKind::xkBadOption;
    out.BadText = badOption;
  } else if (!command.empty()) {
    out.Kind = TXssKind::xkWallpaperCommand;
    out.WallpaperCommand = command;
  } else if (haveId) out.Kind = TXssKind::xkWindowId;
  else if (wallpaper) out.Kind = TXssKind::xkWallpaper;
  else if (root) out.Kind = TXssKind::xkRoot;
  else if (window) out.Kind = TXssKind::xkWindow;
  return out;
}

std::string NothingToDoNote(const std::string& programPath, const std::vector<std::string>& args) {
  const std::string first = args.empty() ? std::string() : args[0];
  const std::string name = ExtractFileName(programPath);
  const std::string why = IsDevelopmentPlayer(programPath) ? "is neither a file to play nor a mode"
                                                           : "selects no mode";
  return "\"" + first + "\" " + why + " (/s, /p ID, /c, /a or -window); nothing to do. " + name +
         " --help lists the options.";
}

// New table rows appear here by themselves, but the mode letters are written out by hand and must
// be kept in step with SelectMode.
std::string HelpText(const std::string& programName) {
  return "Usage: " + programName + " [MODE] [OPTIONS]\n"
         "Plays the living picture bundled into this program.\n"
         "\n"
         "Screensaver modes (the first two characters count, any case; '/', '-' or no prefix):\n"
         "  /s            play full screen until a key, a mouse button or a mouse move\n"
         "  /p ID         draw a still preview into the X11 window ID (decimal)\n"
         "  /c            settings (also with no argument, for a .scr build)\n"
         "  /a            password change (nothing to do on Linux)\n"
         "  A build named *.exe plays in a normal window whatever the argument.\n"
         "\n"
         "xscreensaver-style options (one or two dashes):\n" +
         OptionLines(TOptionGroup::ogXss) +
         "\n"
         "Playback options, with any mode (one or two dashes); they override the settings\n"
         "file for this run and leave it as it is:\n" +
         OptionLines(TOptionGroup::ogPlayback) +
         "\n"
         "Development: the unbuilt player given a built program file as its first argument\n"
         "plays that file's bundle (a .scr full screen, an .exe in a window).\n"
         "LUMI_STATS=1 prints the number of frames drawn and their rate at exit.\n";
}

}  // namespace lumi
