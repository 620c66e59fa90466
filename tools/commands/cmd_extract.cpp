// lumivale-studio extract: writes the files of a program's bundle into a folder.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "project/uBundleReader.h"
#include "tools/uToolCommands.h"

namespace lumi::tool {
namespace {

// Unpacks a bundle in stages, with the checks ahead of the writing. Run reads the index of names
// and sizes, refuses names that start with a dot, makes the folder, and unless --force is given
// looks for files already there. Only then does ExtractBundleFiles write, and the list of files is
// printed after it returns.
const char* const kAbout =
    "Finds the bundle appended to PROGRAM (a built screensaver or program) and writes its\n"
    "files into DIR (created when missing) under the names its header gives, printing one\n"
    "line per file: its name and size in bytes. A bundle whose header names a file outside\n"
    "DIR, or whose sizes run past the end of PROGRAM, is refused and nothing is written.\n"
    "Every file is created new: a file of that name already in DIR is refused and left as\n"
    "it is unless --force is given, and a name that starts with a dot (a bundle's own files\n"
    "never do; '.bashrc' would be a planted one) is refused even then.\n";

// Options holds references to these members, so Run keeps the object alive while it reads the
// arguments.
struct TExtractArgs {
  std::string Program, Out;
  bool Force = false;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("PROGRAM", Program)
        .RequiredText("--out", "DIR", Out)
        .Help("the folder to write into")
        .Flag("--force", Force)
        .Help("replace files of the same names already in DIR");
    return options;
  }
};

const std::string kUsage =
    TExtractArgs().Options().Usage("extract", kAbout, "Exit codes: 0 done, 1 no bundle or refused bundle, 2 usage.\n");

int Run(const TCommand& self, const TArgs& args) {
  TExtractArgs a;
  std::string &program = a.Program, &out = a.Out;
  if (std::string error = a.Options().Read(args); !error.empty()) return UsageError(self, error);

  std::vector<TBundleEntry> entries;
  if (!ReadBundleIndex(program, entries)) return Fail("no bundle found in " + program);
  // Refused before anything is written, so that a refused bundle leaves DIR as it was.
  for (const auto& e : entries)
    if (!e.Name.empty() && e.Name[0] == '.')
      return Fail(program + ": the bundle names the file '" + EscapeControls(e.Name) +
                  "', which starts with a dot; nothing written");
  // Only the last folder of the path is created; a missing parent is an error. EEXIST is let
  // through because DIR may already be there, and the next test refuses it when it is something
  // other than a folder.
  if (::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST)
    return Fail(out + ": cannot create the folder: " + std::strerror(errno));
  if (!DirectoryExists(out)) return Fail(out + ": not a folder");
  std::vector<std::string> names;
  // One path is made for each entry, in the same order, so names and entries match by index.
  for (const auto& e : entries) names.push_back(JoinPath(out, e.Name));
  if (!a.Force)
    for (const auto& n : names) {
      // lstat looks at the link itself, so a symbolic link counts as existing even when its target
      // is missing.
      struct stat st {};
      if (::lstat(n.c_str(), &st) == 0)
        return Fail(n + ": already exists (--force replaces it); nothing written");
    }
  std::vector<std::string> warnings;
  // Created new even after the check above: a file that appears meanwhile is not replaced.
  ExtractBundleFiles(program, names, &warnings, a.Force);
  // Reached only when the extraction has not thrown, so a run that failed prints no list.
  for (const auto& e : entries) std::printf("%s %lld\n", EscapeControls(e.Name).c_str(), static_cast<long long>(e.Size));
  for (const auto& w : warnings) Warn(EscapeControls(w));
  // Warnings give exit code 1 even though the files were listed, so a script can tell such a run
  // from a smooth one.
  return warnings.empty() ? 0 : 1;
}

const TCommandRegistrar kRegistrar({"extract", "write the files bundled in a built program into a folder", kUsage,
                                    Run});

}  // namespace
}  // namespace lumi::tool
