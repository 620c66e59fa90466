// lumivale-studio new: makes a project file from a scene description in INI form, so that
// projects can be written on a machine without the studio.
#include <cstdio>
#include <span>

#include "core/uIniFiles.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "objects/uObjectKeys.h"
#include "project/uZQProject.h"
#include "tools/uOutsideFiles.h"
#include "tools/uSceneChecks.h"
#include "tools/uSceneReader.h"
#include "tools/uToolCommands.h"

namespace lumi::tool {
namespace {

// Words of text in lines of at most 86 characters, each starting with indent.
std::string Wrap(const std::string& text, const std::string& indent, const std::string& more = "      ") {
  // out collects finished lines and line is the one being built. A line still equal to indent or
  // more holds no word yet, and the tests below use that to leave out the separating space and to
  // avoid writing a line of indent alone.
  std::string out, line = indent;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    // The last word has no space after it, so it runs to the end of the text. i then becomes size
    // + 1, which ends the loop.
    if (j == std::string::npos) j = text.size();
    const std::string word = text.substr(i, j - i);
    // The 1 counts the space before the word: on a line of 80 characters a word of 5 still fits
    // (86), while one of 6 would make 87 and starts a new line. A word too long for any line is
    // not split; it stands alone on a line that runs over.
    if (line != indent && line != more && line.size() + 1 + word.size() > 86) {
      out += line + "\n";
      line = more;
    }
    if (line != indent && line != more) line += ' ';
    line += word;
    i = j + 1;
  }
  // The loop adds a line to out only when the next word does not fit, so the last one is added
  // here. Empty text gives the indent and a newline.
  return out + line + "\n";
}

// The first line is indented by four spaces and the ones after it by Wrap's default six, so a long
// meaning stays visibly under its key.
std::string Range(const TParamRange& r) {
  return Wrap(std::string(r.Key) + " " + std::to_string(r.Min) + ".." + std::to_string(r.Max) + " (preset " +
                  r.Preset + "): " + r.Meaning,
              "    ");
}

std::string Ranges(std::span<const TParamRange> ranges) {
  std::string out;
  // Range ends its text with a newline, so the entries need no separator, and an empty table adds
  // nothing to the help.
  for (const TParamRange& r : ranges) out += Range(r);
  return out;
}

// Keys as a person types them: the stored "DIsplayDurationCycle" is read in any case, so
// the help spells it the usual way.
std::string KeyNames(TObjectKeys keys) {
  std::string names;
  for (const TObjectKey& k : keys) {
    if (!names.empty()) names += ' ';
    // A copy, so the respelling below leaves the key table as it is.
    std::string name = k.Name;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    // "DIsplayDurationCycle" becomes "DisplayDurationCycle"; a key with those letters further in
    // is left alone.
    if (name.rfind("DIsplay", 0) == 0) name[1] = 'i';
    names += name;
  }
  // Both indents are the same, so the names form one even block.
  return Wrap(names, "    ", "    ");
}

// The options are tied to these members, and reading the arguments fills them in. The struct
// therefore has to outlive the options made from it, and the values set here are the defaults for
// what the command line leaves out.
struct TNewArgs {
  std::string Scene, Out;
  bool AllowOutside = false;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("SCENE.ini", Scene)
        .RequiredText("--out", "PROJECT.zqp", Out)
        .Help("the project file to write")
        .Flag("--allow-outside", AllowOutside)
        .Help("take files from outside the scene file's folder");
    return options;
  }
};

// The help is written from the tables the scene is checked against.
std::string Usage() {
  // The temporary TNewArgs lives to the end of this whole expression, so the members its options
  // are tied to still exist while the text is built. Its values don't matter here.
  return TNewArgs().Options().Usage("new",
         "Makes a project file from a scene description. The scene is an INI text in UTF-8;\n"
         "relative paths in it are taken from the scene file's folder. Files outside that\n"
         "folder's tree are refused unless --allow-outside is given. Write PROJECT.zqp into\n"
         "the scene's folder: 'build' takes in only files in the project's folder tree, and\n"
         "new warns when --out leaves it ('build' will then need --allow-outside; 'build',\n"
         "'render' and the other commands also take the scene file itself). A commented example:\n"
         "data/examples/scene.ini (lumivale-studio new data/examples/scene.ini --out my.zqp).\n\n"
         "[Project]  Title, Description (stored as Windows-1252: other characters become \"?\"),\n"
         "  Picture (required, any picture format), Mask (optional, a picture of the same size).\n"
         "  The mask paints the water: each of six colours drives one wave set, every other\n"
         "  pixel is dry land (paint land black or white; alpha is ignored):\n"
         "    blue 0000FF -> [Wave0]   magenta FF00FF -> [Wave1]   red  FF0000 -> [Wave2]\n"
         "    yellow FFFF00 -> [Wave3] green 00FF00 -> [Wave4]     cyan 00FFFF -> [Wave5]\n"
         "  [Wave6] and [Wave7] are stored but no mask colour reaches them. Paint with a\n"
         "  hard-edged brush: anti-aliased edges make in-between colours, which are dry land.\n\n"
         "[Wave0]..[Wave7]  integers, 1/0 for switches; a missing key takes its preset:\n" +
         Ranges(WaveRanges()) +
         "\n[Weather]  a missing key is 0; rain needs Param1, Param3 and Param4 to be seen, e.g.\n"
         "  " + std::string(kVisibleRain) + "\n" + Ranges(WeatherHelpRanges()) +
         "\n[Sound0]..[Sound7]  SoundFile (a WAV or OGG), SoundOption 0 loop from the start,\n"
         "  1 again and again after a random pause of MinDelay..MaxDelay seconds, 2 again and\n"
         "  again every MinDelay seconds.\n\n"
         "[Obj0]..[Obj100]  an object in the keys of the object description; ObjType IMG (a\n"
         "  picture), GIF (an animated GIF) or TXT (a caption; its lines may be given as plain\n"
         "  text in Line0, Line1, ... instead of the encoded Text key). Keys of every object:\n" +
         KeyNames(CommonObjectKeys()) + "  IMG:\n" + KeyNames(ObjectKindKeys("IMG")) + "  GIF:\n" +
         KeyNames(ObjectKindKeys("GIF")) + "  TXT:\n" + KeyNames(ObjectKindKeys("TXT")) +
         "  Ranges of the common ones (the rest are pixels, percent or seconds):\n"
         "    Motion 0..9: 0 still, 1 aimless, 2 bounce, 3 bounce sideways, 4 bounce up and down,\n"
         "      5 move sideways, 6 move up and down, 7 ellipse, 8 diagonal, 9 random\n"
         "    InitialDir 0..8: 0 random, 1 left, 2 right, 3 up, 4 down, 5..8 up left, up right,\n"
         "      down left, down right\n"
         "    PosLeftType, PosTopType 0..5: 0 custom, 1 min, 2 max, 3 centre, 4 random,\n"
         "      5 random outside\n"
         "    DisplayDurationType 0..2: 0 forever, 1 DisplayDurationSec seconds,\n"
         "      2 until it leaves the screen over an edge of OffScreenOpt (T, B, L, R)\n"
         "    InitialPos, DisplayDurationCycle, RedisplayTimes: stored, not used in play\n"
         "    AppearEffect, DisappearEffect 0..1: 0 none, 1 fade (over ...EffectDur seconds)\n"
         "    Opacity 0..10 (tenths), WidthSize and HeightSize percent of the picture,\n"
         "    ObjFacing 0 left, 1 right; DirFlip, Redisplay, ResetPos, RestrictArea 0/1\n"
         "  The example scene explains the common ones; 'lumivale-studio info' shows every\n"
         "  key of the objects of a project.\n\n"
         "A mistake in the scene (missing picture, unknown key, mask of another size) is named\n"
         "with its section, key and reason, and nothing is written. Warnings (the project is\n"
         "still written): mask pixels of no mask colour, characters Windows-1252 cannot hold,\n"
         "values outside the ranges above. Exit codes: 0 written, 1 refused scene, 2 usage.\n");
}

int Run(const TCommand& self, const TArgs& args) {
  TNewArgs a;
  // An empty error means the arguments were accepted. Options() may be a temporary, since the
  // values it reads end up in a.
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);
  const std::string &scene = a.Scene, &out = a.Out;
  // Copied, not referenced, so this has to come after Read.
  const bool allowOutside = a.AllowOutside;
  if (!FileExists(scene)) return Fail(scene + ": no such file");

  TProject project;
  TSceneRead read;
  // Warnings are shown under the scene's name and do not stop the run. An exception is not caught
  // here: it goes to the caller and skips the save below, so a scene refused that way leaves no
  // project file.
  ReadScene(scene, project, read, [&scene](const std::string& text) {
    Warn("warning: " + scene, text);
  }, allowOutside);
  project.SaveToFile(out);
  // `build` takes in only the files in the project file's folder tree, so a project
  // written away from its scene needs --allow-outside there; said now, not at build time.
  if (const auto away = OutsideProjectFiles(project, out, true); !away.empty())
    Warn("warning: " + out,
         std::to_string(away.size()) + (away.size() == 1 ? " file" : " files") +
             " of the scene lie outside the project's folder: 'build " + out +
             "' will need --allow-outside (checked here against the scene's folder" +
             (allowOutside ? ", or allowed by --allow-outside" : "") +
             "); write the project into the scene's folder, or build the scene file itself, to do without it");
  // Reached with or without the warning above, which comes after the save and does not change the
  // exit code 0.
  std::printf("%s\n", out.c_str());
  return 0;
}

// Constructing this object builds the help text, during static initialisation, so the range and
// key tables that Usage reads must be usable by then. The unnamed namespace keeps Run and
// kRegistrar apart from those of the other commands.
const TCommandRegistrar kRegistrar({"new", "make a project file from a scene description (INI)", Usage(), Run});

}  // namespace
}  // namespace lumi::tool
