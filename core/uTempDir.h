#pragma once
// Private temporary folders and files. The player extracts its bundle into a folder named
// after the program file, and the studio builds its working files in a folder of its own;
// both must be unreadable to other users and must never be redirected through a symbolic
// link that someone planted in a shared /tmp.
//
// The base is $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp (the first that is set and names a
// folder). Folders are created with mode 0700; an existing one is used only when it is a
// real folder (lstat, not followed) owned by the effective user. Files are created with
// O_NOFOLLOW, so a link planted in the folder is refused instead of written through.
// All functions throw ELumiError with a message naming the path and the reason.
#include <string>

namespace lumi {

// The user's temporary folder, without a trailing slash.
std::string UserTempDir();

// The private folder `name` inside UserTempDir() (or inside `base` when given), created
// when missing. Returns its path ending in '/'. `name` must be a bare file name.
std::string PrivateTempDir(const std::string& name, const std::string& base = std::string());

// The folder of this run: PrivateTempDir named after the running program's file.
std::string RunTempDir();

// A new, uniquely named private folder "<prefix>.XXXXXX" inside UserTempDir() (or `base`).
// Returns its path ending in '/'.
std::string UniqueTempDir(const std::string& prefix, const std::string& base = std::string());

// Opens `path` for writing, creating it with mode 0600 or truncating it; a symbolic link
// at `path` is refused. Returns the descriptor (the caller closes it).
int CreatePrivateFile(const std::string& path);

// Removes the files directly inside `dir` and then `dir` itself; errors are ignored.
// Meant for folders made by UniqueTempDir.
void RemoveTempDir(const std::string& dir);

}  // namespace lumi
