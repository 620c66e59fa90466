// The command registry and the messages every command shares (uToolCommands.h).
#include "tools/uToolCommands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/uAnsiText.h"

namespace lumi::tool {

static std::vector<TCommand>& Registry() {
  static std::vector<TCommand> commands;
  return commands;
}

TCommandRegistrar::TCommandRegistrar(TCommand cmd) { Registry().push_back(std::move(cmd)); }

const std::vector<TCommand>& Commands() { return Registry(); }

std::string UsageLine(const std::string& usage) {
  // The synopsis is the usage text up to its first empty line, wrapped or not.
  std::string line;
  bool space = false;
  for (size_t i = 0; i < usage.size(); ++i) {
    if (usage[i] == '\n' && i + 1 < usage.size() && usage[i + 1] == '\n') break;
    if (usage[i] == ' ' || usage[i] == '\n' || usage[i] == '\t') {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += usage[i];
  }
  return line;
}

int UsageError(const TCommand& cmd, const std::string& message) {
  // The fault, the synopsis and where the rest is: the whole help would push the fault
  // off the screen.
  std::fprintf(stderr, "lumivale-studio %s: %s\n%s\nTry 'lumivale-studio %s --help' for more.\n", cmd.Name.c_str(),
               EscapeControls(message).c_str(), UsageLine(cmd.Usage).c_str(), cmd.Name.c_str());
  return 2;
}

int Fail(const std::string& message) {
  // Messages carry names and texts from files: no control character reaches the terminal.
  std::fprintf(stderr, "lumivale-studio: %s\n", EscapeControls(message).c_str());
  return 1;
}

}  // namespace lumi::tool
