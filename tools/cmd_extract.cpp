// lumivale-studio extract: writes the files of a program's bundle into a folder.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "core/uPaths.h"
#include "project/uBundleReader.h"
#include "tools/uToolCommands.h"

namespace lumi::tool {
namespace {

const char* const kUsage =
    "usage: lumivale-studio extract PROGRAM --out DIR\n\n"
    "Finds the bundle appended to PROGRAM (a built screensaver or program) and writes its\n"
    "files into DIR (created when missing) under the names its header gives, printing one\n"
    "line per file: its name and size in bytes. A bundle whose header names a file outside\n"
    "DIR, or whose sizes run past the end of PROGRAM, is refused and nothing is written.\n"
    "Exit codes: 0 done, 1 no bundle or refused bundle, 2 usage.\n";

int Run(const TCommand& self, const TArgs& args) {
  std::string program, out;
  TToolOptions options;
  options.Positional("PROGRAM", program).RequiredText("--out", "DIR", out);
  if (std::string error = options.Read(args); !error.empty()) return UsageError(self, error);

  std::vector<TBundleEntry> entries;
  // The index is read before the folder is made, so a program without a bundle leaves no empty
  // folder behind.
  if (!ReadBundleIndex(program, entries)) return Fail("no bundle found in " + program);
  // Makes one level only, so a missing parent folder is an error. A folder that is already there
  // is accepted.
  if (::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST)
    return Fail(out + ": cannot create the folder: " + std::strerror(errno));
  // mkdir also reports EEXIST when a plain file has that name, which this check catches.
  if (!DirectoryExists(out)) return Fail(out + ": not a folder");
  std::vector<std::string> names;
  // Keeps the order of entries, so names[i] is the target path of entries[i].
  for (const auto& e : entries) names.push_back(JoinPath(out, e.Name));
  std::vector<std::string> warnings;
  ExtractBundleFiles(program, names, &warnings);
  // The cast makes the argument fit %lld whatever integer type Size has.
  for (const auto& e : entries) std::printf("%s %lld\n", EscapeControls(e.Name).c_str(), static_cast<long long>(e.Size));
  for (const auto& w : warnings) std::fprintf(stderr, "lumivale-studio: %s\n", EscapeControls(w).c_str());
  // A single warning is enough for exit code 1, even though the list of files has been printed by
  // then.
  return warnings.empty() ? 0 : 1;
}

const TCommandRegistrar kRegistrar({"extract", "write the files bundled in a built program into a folder", kUsage,
                                    Run});

}  // namespace
}  // namespace lumi::tool
