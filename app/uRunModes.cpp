#include "app/uRunModes.h"

#include <cerrno>
#include <cstdlib>

#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "platform/uX11Window.h"

namespace lumi {

std::string MakeModeArg(const std::string& firstArg) {
  return UpperCaseAscii(firstArg.substr(0, 2));
}

std::string MakeHandleArg(const std::string& secondArg) { return UpperCaseAscii(secondArg); }

// "/X", "-X" or "X".
static bool IsLetterMode(const std::string& modeArg, char letter) {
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

bool DecideWindowedMode(bool programIsExe, const std::string& firstArg) {
  return programIsExe && UpperCaseAscii(ExtractFileExt(firstArg)) != ".SCR";
}

bool IsDevelopmentPlayer(const std::string& programPath) {
  const std::string name = ExtractFileName(programPath);
  return name == "lumivale" || name == "StandAloneScr.exe";
}

TLaunch DecideLaunch(const std::string& programPath, const std::vector<std::string>& args,
                     bool firstArgIsFile) {
  const std::string firstArg = args.empty() ? std::string() : args[0];
  const bool development = IsDevelopmentPlayer(programPath) && !firstArg.empty() && firstArgIsFile;
  const bool isExe = ProgramIsExe(programPath) || development;
  TLaunch l;
  // A file given to the development player plays, whatever its path begins with: its
  // first two characters are no mode letters ("/srv/...", "/proc/...", "-c").
  l.Mode = development ? TRunMode::rmPlay : SelectMode(MakeModeArg(firstArg), isExe);
  l.HandleArg = MakeHandleArg(args.size() > 1 ? args[1] : std::string());
  l.BundleSource = development ? firstArg : programPath;
  l.WindowedMode = DecideWindowedMode(isExe, firstArg);
  return l;
}

// "-name" and "--name" are the same option.
static std::string OptionName(const std::string& arg) {
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() > 1 && arg[0] == '-') return arg.substr(1);
  return std::string();
}

TXssOptions ParseXssOptions(const std::vector<std::string>& args) {
  TXssOptions out;
  bool root = false, window = false, help = false;
  bool haveId = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string name = OptionName(args[i]);
    if (name == "help" || (args[i] == "-h")) help = true;
    else if (name == "root") root = true;
    else if (name == "window") window = true;
    else if (name == "window-id" && !haveId) {
      haveId = true;
      const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
      if (auto id = ParseWindowId(value)) {
        out.WindowId = *id;
      } else {
        out.Kind = TXssKind::xkBadWindowId;
        out.BadText = value;
      }
      ++i;
    }
  }
  if (help) out.Kind = TXssKind::xkHelp;
  else if (haveId) {
    if (out.Kind != TXssKind::xkBadWindowId) out.Kind = TXssKind::xkWindowId;
  } else if (root) out.Kind = TXssKind::xkRoot;
  else if (window) out.Kind = TXssKind::xkWindow;
  return out;
}

std::string HelpText(const std::string& programName) {
  return "Usage: " + programName + " [MODE]\n"
         "Plays the living picture bundled into this program.\n"
         "\n"
         "Screensaver modes (the first two characters count, any case; '/', '-' or no prefix):\n"
         "  /s            play full screen until a key, a mouse button or a mouse move\n"
         "  /p ID         draw a still preview into the X11 window ID (decimal)\n"
         "  /c            settings (also with no argument, for a .scr build)\n"
         "  /a            password change (nothing to do on Linux)\n"
         "  A build named *.exe plays in a normal window whatever the argument.\n"
         "\n"
         "xscreensaver-style options (one or two dashes):\n"
         "  -window-id ID play into the X11 window ID (decimal or 0x-hex) until SIGTERM\n"
         "  -root         play into $XSCREENSAVER_WINDOW, else the root window\n"
         "  -window       play in a normal window\n"
         "  -help         this text\n"
         "\n"
         "Development: the unbuilt player given a built program file as its first argument\n"
         "plays that file's bundle (a .scr full screen, an .exe in a window).\n"
         "LUMI_STATS=1 prints the number of frames drawn at exit.\n";
}

}  // namespace lumi
