#pragma once
// Which player file a new screensaver is made from (build, convert, register): the one
// named with --player, or the first that exists of VXScr.dat beside the tool,
// ../lib/lumivale/VXScr.dat from the tool's folder (the installed copy), the player
// 'lumivale' beside the tool and app/lumivale below it (a build tree).
#include <string>

namespace lumi::tool {

// The places searched, for a command's usage text.
extern const char* const kPlayerSearchHelp;

// `given` when not empty, otherwise the first player found; empty when none is.
std::string FindPlayer(const std::string& given = std::string());

}  // namespace lumi::tool
