#pragma once
// Where 'register' installs a screensaver for the user, shared by the commands that find
// or install it (register, unregister, wallpaper).
//
// Contract: plain functions of their arguments and the environment, any thread.
#include <sys/types.h>

#include <string>

namespace lumi::tool {

// A NAME from a file name: every character that a NAME may not hold becomes '-', runs of
// them one, and none is left at either end ("Moonlit Lake" gives Moonlit-Lake).
std::string SafeName(const std::string& base);
// Letters, digits, '.', '_', '+' and '-', at most 64, starting with a letter or digit.
bool ValidName(const std::string& name);
// $HOME; throws when it names no absolute folder.
std::string HomeDir();
// ~/.local/lib/lumivale/NAME.scr, the copy register installs.
std::string InstalledCopy(const std::string& home, const std::string& name);

// Writes through a new file beside path and a rename (TAtomicFile), so that a reader never
// sees half a file and a failed write (a full disk) leaves nothing behind; the folders on
// the way are made. A link at path is replaced, not followed. A new file gets `mode` less
// the umask; an existing one keeps its own. Throws with the reason.
void WriteWhole(const std::string& path, const std::string& data, mode_t mode);
// Something (a file, a link, a folder) is at path; a link is not followed.
bool Exists(const std::string& path);

}  // namespace lumi::tool
