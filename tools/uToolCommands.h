#pragma once
// lumivale-studio's commands. Each command lives in a tools/commands/cmd_*.cpp of its own and
// registers itself with a static TCommandRegistrar at the end of its file, so adding a
// command touches no shared file:
//
//   int Run(const TCommand& self, const TArgs& args) { ... }
//   const TCommandRegistrar kRegistrar({"name", "one line for the overall help", kUsage, Run});
//
// A command gets its arguments after the command name (read with TToolOptions) and returns
// the exit code: 0 success, 1 refused input (one line on stderr naming the file and the
// reason), 2 bad usage. "--help" never reaches a command: the tool prints its usage.
#include <string>
#include <vector>

#include "tools/uToolOptions.h"

namespace lumi::tool {

struct TCommand {
  std::string Name;
  std::string Summary;  // one line for the overall help
  std::string Usage;    // full help text of the command
  int (*Run)(const TCommand& self, const TArgs& args);
};

struct TCommandRegistrar {
  explicit TCommandRegistrar(TCommand cmd);
};

const std::vector<TCommand>& Commands();

// "lumivale-studio NAME: message", the command's synopsis on one line and the hint to
// --help on stderr; answers 2.
int UsageError(const TCommand& cmd, const std::string& message);
// The synopsis of a usage text (up to its first empty line) as one line.
std::string UsageLine(const std::string& usage);
// "lumivale-studio: message" on stderr; answers 1.
int Fail(const std::string& message);

}  // namespace lumi::tool
