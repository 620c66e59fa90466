// lumivale-studio build: makes a finished screensaver or program from a project.
#include <cstdio>
#include <string>
#include <vector>

#include "core/uAnsiText.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "project/uBundleBuilder.h"
#include "project/uProjectExtractor.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uOutsideFiles.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

const char* const kUsage =
    "usage: lumivale-studio build PROJECT --out TARGET [--sound] [--music FILE]\n"
    "                             [--music-volume N] [--sound-volume N] [--player PATH]\n"
    "                             [--allow-outside]\n\n"
    "Copies the player to TARGET and appends the project with its object pictures and,\n"
    "when asked, its sound effects (--sound) and a background music file (--music FILE).\n"
    "Volumes are 0..100 (default 100). PROJECT may also be a built program.\n\n"
    "Object and sound files that lie outside PROJECT's folder (and outside the common\n"
    "folder of stock pictures and sounds) are refused, each named with its key, unless\n"
    "--allow-outside is given: a project from elsewhere must not pack private files into\n"
    "a screensaver others can run and take apart.\n\n"
    "The player file is PATH when --player is given; otherwise the first that exists of\n"
    "VXScr.dat beside this tool, ../lib/lumivale/VXScr.dat from this tool's folder (the\n"
    "installed copy), the player 'lumivale' beside this tool, and\n"
    "app/lumivale below this tool's folder (the layout of a build tree).\n"
    "Exit codes: 0 built, 1 refused (missing object or sound file, unreadable input), 2 usage.\n";

// Returns the first candidate that exists, or an empty string, which Run turns into a failure. The
// names are appended straight to dir, so they are looked up from the tool's folder and not from
// the current one.
std::string FindPlayer() {
  std::string dir = ExtractFilePath(ProgramPath());
  // Beside the tool; where `cmake --install` puts it; the player itself; a build tree.
  for (const char* name : {"VXScr.dat", "../lib/lumivale/VXScr.dat", "lumivale", "app/lumivale"})
    if (FileExists(dir + name)) return dir + name;
  return std::string();
}

int Run(const TCommand& self, const TArgs& args) {
  std::string input, out, music, player;
  bool sound = false, allowOutside = false;
  int32_t musicVol = 100, soundVol = 100;
  TToolOptions options;
  // The reader writes straight into the locals above, so an option left out keeps its default,
  // such as 100 for both volumes.
  options.Positional("PROJECT", input)
      .RequiredText("--out", "TARGET", out)
      .Flag("--sound", sound)
      .Text("--music", "FILE", music)
      .Number("--music-volume", "N", musicVol, 0, 100)
      .Number("--sound-volume", "N", soundVol, 0, 100)
      .Text("--player", "PATH", player)
      .Flag("--allow-outside", allowOutside);
  if (std::string error = options.Read(args); !error.empty()) return UsageError(self, error);
  // The search runs only when no path was given; a path from --player is not replaced by a found
  // one.
  if (player.empty()) player = FindPlayer();
  if (player.empty()) return Fail("no player file found beside " + ProgramPath() + " (give one with --player)");

  TProject project;
  // The project must be loaded before the check below, which looks through the files it names.
  LoadProjectInput(input, project);
  if (!allowOutside) {
    // A built program's files come from its own bundle; a project file's may lie anywhere.
    int64_t pos = 0;
    // Filled in by LocateBundle along with pos; only its yes or no matters here.
    int32_t count = 0;
    if (!LocateBundle(input, pos, count)) {
      int refused = 0;
      // The loop goes through all the faults before giving up, so one run names each of them. The
      // return below comes before the build, so nothing has been written to TARGET.
      for (const std::string& fault : OutsideProjectFiles(project, input, sound)) refused = Fail(input + ": " + fault);
      if (refused != 0) return refused;
    }
  }
  // The builder's message is meant for a box; on a terminal it is one or two plain lines.
  SetMessageSink([](const std::string& text) {
    // Control characters are escaped so that text in a message cannot steer the terminal.
    std::fprintf(stderr, "lumivale-studio: %s\n", EscapeControls(text, true).c_str());
  });
  // Whether music is packed follows from the file name alone: --music a.mp3 passes true and the
  // path, no --music passes false and an empty string.
  bool ok = BuildScreenSaver(project, out, sound, !music.empty(), music, musicVol, soundVol, player);
  // The sink is shared by the whole program, so it is taken out again once the builder has
  // returned.
  SetMessageSink(nullptr);
  if (!ok) return 1;
  // Only the target's path goes to standard output, while messages go to standard error, so a
  // script can read the path from there.
  std::printf("%s\n", out.c_str());
  return 0;
}

// Constructing this static object registers the command at program start; nothing else in this
// file refers to Run.
const TCommandRegistrar kRegistrar({"build", "build a screensaver or program from a project", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
