#pragma once
// Writing small files (settings, catalogues) so that a reader finds either the old content
// or the new one, never a half-written file: the bytes go to a new file beside the target,
// are flushed to disk, and that file is renamed over the target (TAtomicFile, the one
// helper every writer of a user's file uses). A failure leaves the target as it was and
// removes the new file.
//
// Any thread; the functions share no state. Errors throw ELumiError naming the path and
// the system's reason.
#include <string>
#include <string_view>

namespace lumi {

// Replaces `path` with `data` as a whole. The file keeps the mode of the file it replaces;
// a new file gets 0666 less the process's umask. A symbolic link at `path` is replaced by
// the file, not followed.
void WriteFileWhole(const std::string& path, std::string_view data);

// Creates `dir` and the folders above it that are missing, new ones with `mode` (less the
// umask). Throws when a part exists and is not a folder, or cannot be created.
void ForceDirectories(const std::string& dir, unsigned mode = 0700);

}  // namespace lumi
