#pragma once
// The command line of the player, read the way the screensaver protocol passes it.
//
// Windows-style modes: the first argument is upper-cased (ASCII only) and cut to two
// characters; "/S" plays, "/P <id>" draws a still preview into window <id>, "/C" or no
// argument shows the settings, "/A" is the password change (nothing to do here). A
// program build (".EXE") plays whatever the argument.
//
// xscreensaver-style modes are looked for first, anywhere on the line: "-window-id ID"
// and "-root" play into a window that someone else owns, "-window" plays in a normal
// window, "-wallpaper" behind the desktop; one or two dashes alike. These never take the
// single-instance lock.
//
// The playback options ("--speed PERCENT", "--stretch"/"--no-stretch", "--proportional",
// "--clock CORNER"/"--no-clock", "--no-sound", "--no-music", one or two dashes) go with
// any mode and override the settings file for the run; they are taken out of the line
// before the Windows-style mode is read from what remains.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/uScrSettings.h"

namespace lumi {

enum class TRunMode { rmPassword, rmPreview, rmPlay, rmSettings, rmNothing };

// The first argument upper-cased and cut to two characters ("" when absent).
std::string MakeModeArg(const std::string& firstArg);
// The second argument upper-cased, not cut.
std::string MakeHandleArg(const std::string& secondArg);

// The mode table; the first matching row wins. programIsExe: the program file's
// extension, upper-cased, is ".EXE".
TRunMode SelectMode(const std::string& modeArg, bool programIsExe);

// The upper-cased extension of the program's file is ".EXE".
bool ProgramIsExe(const std::string& programPath);

// A program build plays in a window unless its first argument names a ".SCR" file.
bool DecideWindowedMode(bool programIsExe, const std::string& firstArg);

// The unbuilt player (named "lumivale", or "StandAloneScr.exe" as it is known on the
// maker's side) plays the bundle of the program file given as first argument.
bool IsDevelopmentPlayer(const std::string& programPath);
// What the unbuilt player says when started with nothing to play: it carries no picture
// of its own, so neither the settings nor a show make sense without a file.
std::string UnbuiltUsage(const std::string& programName);


// The Windows-style decision for one command line: the mode, and for play where the
// bundle comes from and whether it plays in a window. firstArgIsFile: the first argument
// names an existing file (the unbuilt player then plays that file's bundle, as a program
// build would: a ".scr" full screen, anything else in a window; its path is not read as a
// mode, so "/srv/Lake.scr" plays rather than selecting mode S).
struct TLaunch {
  TRunMode Mode = TRunMode::rmNothing;
  std::string HandleArg;
  std::string BundleSource;
  bool WindowedMode = false;
};
TLaunch DecideLaunch(const std::string& programPath, const std::vector<std::string>& args,
                     bool firstArgIsFile);

enum class TXssKind { xkNone, xkWindowId, xkRoot, xkWindow, xkWallpaper, xkWallpaperCommand, xkHelp, xkVersion, xkBadWindowId, xkBadOption };

struct TXssOptions {
  TXssKind Kind = TXssKind::xkNone;
  uint64_t WindowId = 0;   // xkWindowId
  std::string BadText;    // xkBadWindowId: what followed -window-id; xkBadOption: the reason
  TScrOverrides Overrides;          // the playback options
  bool Sound = false;               // -sound: the wallpaper plays sound as the settings say
  bool RootPixmap = false;          // -root-pixmap: the wallpaper draws into the root window
  std::string WallpaperCommand;     // xkWallpaperCommand: "stop", "pause", "resume", "status"
  std::vector<std::string> Rest;    // the arguments that are none of these options, in order
};

// Looks for --help, --version, the xscreensaver options and the playback options in args
// (program name excluded). --help wins over --version, both over the rest. "-window-id"
// wins over "-wallpaper", which wins over "-root", all over "-window"; -wallpaper-stop,
// -pause and -resume (the last of them counts) win over all of these; a later playback option wins over an earlier
// one. A playback option with a missing or bad value, or an option (a word beginning with
// a dash) that is none of these and no dash-written mode ("-s", "-c:ID"), gives
// xkBadOption (help and version still win).
TXssOptions ParseXssOptions(const std::vector<std::string>& args);
// The first of the remaining arguments that is an option we do not know, or "".
std::string UnknownOption(const std::vector<std::string>& rest);

// The line for stderr (after the program's name) when the command line selects no mode (the program then ends with
// 0, as the screensaver protocol has it): what was ignored, why, and where help is.
std::string NothingToDoNote(const std::string& programPath, const std::vector<std::string>& args);

// The text of lumivale --help: its option lines come from the table the parser reads.
std::string HelpText(const std::string& programName);

}  // namespace lumi
