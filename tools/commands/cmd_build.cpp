// lumivale-studio build: makes a finished screensaver or program from a project.
#include <cstdio>
#include <string>
#include <vector>

#include "core/uAnsiText.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "project/uBundleBuilder.h"
#include "project/uZQProject.h"
#include "tools/uToolCommands.h"
#include "tools/uOutsideFiles.h"
#include "tools/uPlayerFile.h"
#include "tools/uProgressLine.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

// Builds a finished program in one of two ways. When INPUT already carries a bundle and no sound
// or music option is given, Run copies that bundle onto the player unchanged. Otherwise it loads
// the project, refuses files from outside its folder unless told not to, and has BuildScreenSaver
// write a new bundle. BuildOptions describes the options once, for both the parser and the help
// text.
const char* const kAbout =
    "Copies the player to TARGET and appends the project with its object pictures and,\n"
    "when asked, its sound effects (--sound) and a background music file (--music FILE).\n"
    "Volumes are 0..100 (default 100).\n\n"
    "PROJECT may also be a built program, made here or on Windows. Given with none of\n"
    "--sound, --music, --music-volume and --sound-volume, its bundle moves onto the player\n"
    "as it is (like 'convert'): every file it carries and its header settings. With any of\n"
    "them, a new bundle is made from its project.\n\n"
    "Object and sound files that lie outside PROJECT's folder (and outside the common\n"
    "folder of stock pictures and sounds) are refused, each named with its key, unless\n"
    "--allow-outside is given: a project from elsewhere must not pack private files into\n"
    "a screensaver others can run and take apart.\n";

// The volumes start at -1 so that Run can tell "not given" from a given 0 or 100; the choice
// between copying and building depends on it.
struct TBuildArgs {
  std::string Input, Out, Music, Player;
  bool Sound = false, AllowOutside = false;
  int32_t MusicVol = -1, SoundVol = -1;  // -1: not given
};

// The options write straight into a, so a has to outlive the returned object.
TToolOptions BuildOptions(TBuildArgs& a) {
  TToolOptions options;
  options.Positional("PROJECT", a.Input)
      .RequiredText("--out", "TARGET", a.Out)
      .Help("the screensaver or program to write")
      .Flag("--sound", a.Sound)
      .Help("bundle the project's sound effects")
      .Text("--music", "FILE", a.Music)
      .Help("bundle FILE as the background music")
      .Number("--music-volume", "N", a.MusicVol, 0, 100)
      .Help("music volume 0..100 (default 100)")
      .Number("--sound-volume", "N", a.SoundVol, 0, 100)
      .Help("sound effects volume 0..100 (default 100)")
      .Text("--player", "PATH", a.Player)
      .Help("the player file to copy")
      .Flag("--allow-outside", a.AllowOutside)
      .Help("bundle object and sound files from outside PROJECT's folder");
  return options;
}

// The options need a TBuildArgs to bind to even when only their help text is wanted. This string
// must stay above kRegistrar, which uses it: globals of one file are initialized from top to
// bottom.
const std::string kUsage = [] {
  TBuildArgs unused;
  return BuildOptions(unused).Usage(
      "build", kAbout,
      std::string(kPlayerSearchHelp) +
          "Exit codes: 0 built, 1 refused (missing object or sound file, unreadable input), 2 usage.\n");
}();

int Run(const TCommand& self, const TArgs& args) {
  TBuildArgs a;
  if (std::string error = BuildOptions(a).Read(args); !error.empty()) return UsageError(self, error);
  std::string &input = a.Input, &out = a.Out, &music = a.Music, &player = a.Player;
  const bool sound = a.Sound, allowOutside = a.AllowOutside;
  int32_t &musicVol = a.MusicVol, &soundVol = a.SoundVol;
  player = FindPlayer(player);
  if (player.empty()) return Fail("no player file found beside " + ProgramPath() + " (give one with --player)");

  int64_t pos = 0;
  int32_t count = 0;
  // Even --music-volume 0 leads to a new bundle, since 0 is not below 0. --allow-outside and
  // --player don't count here, so the copy still happens with them.
  if (!sound && music.empty() && musicVol < 0 && soundVol < 0 && LocateBundle(input, pos, count)) {
    CopyBundleOntoPlayer(input, player, out);
    std::printf("%s\n", out.c_str());
    return 0;
  }
  // The defaults are filled in only after the test above, which would otherwise take the volumes
  // as given.
  if (musicVol < 0) musicVol = 100;
  if (soundVol < 0) soundVol = 100;

  TProject project;
  LoadProjectInput(input, project, TInputFiles::ifExtracted,
                   allowOutside ? TSceneFiles::sfAnywhere : TSceneFiles::sfInsideOnly);
  // A built program's files come from its own bundle; a project file's may lie anywhere.
  if (!allowOutside && !LocateBundle(input, pos, count)) {
    int refused = 0;
    // The loop goes through the whole list before returning, so one run names all the refused
    // files.
    for (const std::string& fault : OutsideProjectFiles(project, input, sound)) refused = Fail(input + ": " + fault);
    if (refused != 0) return refused;
  }
  // The builder's message is meant for a box; on a terminal it is one or two plain lines.
  SetMessageSink([](const std::string& text) {
    Warn(EscapeControls(text, true));
  });
  TProgressLine progress("building", "MB", 0);
  bool ok = BuildScreenSaver(project, out, sound, !music.empty(), music, musicVol, soundVol, player, nullptr,
                             [&progress](int64_t done, int64_t total) { progress.Update(done, total); });
  // The progress line is cleared before anything else is printed, so the target's name doesn't
  // land on it.
  progress.Clear();
  SetMessageSink(nullptr);
  // No text is printed here; the builder's messages went through the sink set above.
  if (!ok) return 1;
  std::printf("%s\n", out.c_str());
  return 0;
}

const TCommandRegistrar kRegistrar({"build", "build a screensaver or program from a project", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
