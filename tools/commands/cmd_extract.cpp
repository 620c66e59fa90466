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

const char* const kAbout =
    "Finds the bundle appended to PROGRAM (a built screensaver or program) and writes its\n"
    "files into DIR (created when missing) under the names its header gives, printing one\n"
    "line per file: its name and size in bytes. A bundle whose header names a file outside\n"
    "DIR, or whose sizes run past the end of PROGRAM, is refused and nothing is written.\n";

struct TExtractArgs {
  std::string Program, Out;
  TToolOptions Options() {
    TToolOptions options;
    options.Positional("PROGRAM", Program).RequiredText("--out", "DIR", Out).Help("the folder to write into");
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
  if (::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST)
    return Fail(out + ": cannot create the folder: " + std::strerror(errno));
  if (!DirectoryExists(out)) return Fail(out + ": not a folder");
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(JoinPath(out, e.Name));
  std::vector<std::string> warnings;
  ExtractBundleFiles(program, names, &warnings);
  for (const auto& e : entries) std::printf("%s %lld\n", EscapeControls(e.Name).c_str(), static_cast<long long>(e.Size));
  for (const auto& w : warnings) Warn(EscapeControls(w));
  return warnings.empty() ? 0 : 1;
}

const TCommandRegistrar kRegistrar({"extract", "write the files bundled in a built program into a folder", kUsage,
                                    Run});

}  // namespace
}  // namespace lumi::tool
