#pragma once
// lumivale-studio's commands. Each command lives in a tools/cmd_*.cpp of its own and
// registers itself with a static TCommandRegistrar, so adding a command touches no
// shared file. A command gets its arguments after the command name and returns the
// exit code: 0 success, 1 refused input (one line on stderr naming the file and the
// reason), 2 bad usage.
#include <functional>
#include <string>
#include <vector>

namespace lumi::tool {

using TArgs = std::vector<std::string>;

struct TCommand {
  std::string Name;
  std::string Summary;  // one line for the overall help
  std::string Usage;    // full help text of the command
  std::function<int(const TArgs&)> Run;
};

struct TCommandRegistrar {
  explicit TCommandRegistrar(TCommand cmd);
};

const std::vector<TCommand>& Commands();

// Helpers for the commands' own argument parsing.
bool WantsHelp(const TArgs& args);                 // "--help" or "-h" anywhere
int UsageError(const TCommand& cmd, const std::string& message);  // prints, returns 2
int Fail(const std::string& message);              // "lumivale-studio: message", returns 1

}  // namespace lumi::tool
