#pragma once
// Reading a file that is to be copied into the user's own folders, where a copy could hand
// someone else's file to the user or a link's target to someone else. O_NONBLOCK: a named
// pipe cannot hang the caller; only a regular file is read. With `ownOnly`, the file must
// also be the user's own and no link (O_NOFOLLOW): a file beside the one copied may lie in
// a shared folder, where someone else could have put it (or a link to a file of another
// person's) to have it copied where they can read it.
//
// Contract. Called by lumivale-studio register (tools/) for the screensaver it installs and
// the settings file beside it. Any thread. Errors are answered, not thrown: the caller
// decides whether a file it cannot copy stops it or only earns a warning.
#include <sys/types.h>

#include <string>

namespace lumi {

// The whole of `path` in `out` and its permission bits in `mode`; false with the reason
// (naming the file) in `why` when the file is refused or cannot be read.
bool ReadForCopy(const std::string& path, bool ownOnly, std::string& out, mode_t& mode, std::string& why);

}  // namespace lumi
