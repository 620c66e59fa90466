#include "tools/uPlayerFile.h"

#include "core/uPaths.h"

namespace lumi::tool {

const char* const kPlayerSearchHelp =
    "The player file is PATH when --player is given; otherwise the first that exists of\n"
    "VXScr.dat beside this tool, ../lib/lumivale/VXScr.dat from this tool's folder (the\n"
    "installed copy), the player 'lumivale' beside this tool, and\n"
    "app/lumivale below this tool's folder (the layout of a build tree).\n";

std::string FindPlayer(const std::string& given) {
  if (!given.empty()) return given;
  const std::string dir = ExtractFilePath(ProgramPath());
  // Beside the tool; where `cmake --install` puts it; the player itself; a build tree.
  for (const char* name : {"VXScr.dat", "../lib/lumivale/VXScr.dat", "lumivale", "app/lumivale"})
    if (FileExists(dir + name)) return dir + name;
  return std::string();
}

}  // namespace lumi::tool
