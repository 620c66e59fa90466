// lumivale-studio convert: a screensaver built on Windows (or by an older player) made into
// one that runs here, the same bundle carried by this system's player.
#include <cstdio>

#include "core/uPaths.h"
#include "project/uBundleBuilder.h"
#include "tools/uPlayerFile.h"
#include "tools/uToolCommands.h"
#include "tools/uToolInput.h"

namespace lumi::tool {
namespace {

// Puts an existing bundle onto this system's player without loading its project for a rebuild. Run
// finds the player, makes sure INPUT carries a bundle and that the bundle holds a project, and
// only then has CopyBundleOntoPlayer write the target. An INPUT refused by those checks therefore
// leaves TARGET untouched.
const char* const kAbout =
    "Makes TARGET a screensaver (or program) that runs on Linux from INPUT, a screensaver\n"
    "or program built on Windows (a Windows program with the bundle appended) or by an\n"
    "older player: the player followed by INPUT's bundle byte for byte, so every file it\n"
    "carries (project, object pictures, sound effects, music) and its header settings\n"
    "(sound and music on or off, the volumes) stay as they were. INPUT is only read.\n"
    "'lumivale-studio info INPUT' names the kind of program that carries the bundle.\n";

// Options binds to the members of this object, so the object must stay alive while the options are
// read.
struct TConvertArgs {
  std::string Input, Out, Player;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("INPUT", Input)
        .RequiredText("--out", "TARGET", Out)
        .Help("the screensaver or program to write")
        .Text("--player", "PATH", Player)
        .Help("the player file to copy");
    return options;
  }
};

// The temporary TConvertArgs lives until the end of this statement, long enough for Usage to build
// the text. kRegistrar below needs the string ready, so the order of the two matters.
const std::string kUsage = TConvertArgs().Options().Usage(
    "convert", kAbout,
    std::string(kPlayerSearchHelp) +
        "Exit codes: 0 converted, 1 refused (no bundle in INPUT, a damaged bundle, a file that\n"
        "cannot be read or written), 2 usage.\n");

int Run(const TCommand& self, const TArgs& args) {
  TConvertArgs a;
  std::string &input = a.Input, &out = a.Out, &player = a.Player;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  player = FindPlayer(player);
  if (player.empty()) return Fail("no player file found beside " + ProgramPath() + " (give one with --player)");
  TCarrierKind kind = TCarrierKind::ckNone;
  // Only whether a bundle was found matters here; the kind is not used, so a bundle already on a
  // Linux player is accepted too.
  if (!BundleCarrier(input, kind))
    return Fail(input + ": no bundle found (not a screensaver or program built from a project)");
  // The player could only show an error for a bundle without a project.
  CheckBundledProject(input);
  CopyBundleOntoPlayer(input, player, out);
  std::printf("%s\n", out.c_str());
  return 0;
}

const TCommandRegistrar kRegistrar({"convert", "make a screensaver built on Windows run here", kUsage, Run});

}  // namespace
}  // namespace lumi::tool
