#pragma once
// Folders of the studio's shared files and the version code that once chose between them.
//
// On Linux the places follow the XDG base directories (read from the environment at every
// call, so a test or a caller can redirect them):
//  - GetCommonDir: $XDG_DATA_HOME/Quorvane/Common/ (default ~/.local/share); it holds the
//    stock pictures ("images/") and sounds ("Sounds/");
//  - GetUserDataDir: $XDG_CONFIG_HOME/Quorvane/ (default ~/.config);
//  - GetMyDocumentsDir: $HOME/Documents, without a trailing "/";
//  - GetProgramFilesDir: the running program's folder with the first "LumivaleStudio/"
//    (any letter case) taken out, ending in "/";
//  - GetWinVersion: always 0 (no Windows version to report).
// An XDG variable that is unset, empty or not an absolute path is ignored, as the XDG rules
// say. The home is $HOME when it is an absolute path, else the password database's entry
// of the user (UserHomeDir); never the shared temporary folder, where another user could
// have prepared the folders. Nothing here creates a folder.
#include <string>

namespace lumi {

// The user's home folder: $HOME when absolute, else the password database's; empty when
// neither gives one.
std::string UserHomeDir();

int GetWinVersion();
std::string GetCommonDir();
std::string GetUserDataDir();
std::string GetProgramFilesDir();
std::string GetMyDocumentsDir();

}  // namespace lumi
