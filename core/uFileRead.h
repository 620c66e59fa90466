#pragma once
// Reading a file whole, bounded: only a regular file is read (a named pipe, a device such
// as /dev/zero or a link to one is refused at once instead of blocking or growing without
// end), and only up to a size the caller names. Every reader that takes a file whole (INI
// texts, pictures) goes through here. Any thread; errors throw ELumiError naming the file.
#include <cstddef>
#include <optional>
#include <string>

namespace lumi {

// Opens `path` for reading without blocking (O_NONBLOCK, so a pipe cannot hang the open);
// -1 with errno set when it cannot be opened. The caller closes the descriptor.
int OpenForReading(const std::string& path);

// The whole content of the open file `fd` (named `path` in messages): throws when it is
// not a regular file or holds more than maxBytes bytes.
std::string ReadOpenedFile(int fd, const std::string& path, size_t maxBytes);

// OpenForReading and ReadOpenedFile in one; a file that cannot be opened throws too.
std::string ReadFileWhole(const std::string& path, size_t maxBytes);

// The same, but a file that does not exist answers nullopt: for stores that start empty
// without their file. A file that is there but cannot be read (no permission, no
// descriptors left, a link to a file that is gone or to itself) throws with the reason,
// so that no store is written back from nothing over what it could not read.
std::optional<std::string> ReadFileIfExists(const std::string& path, size_t maxBytes);

// A regular file is at `fd`, else throws naming `path`.
void CheckRegularFile(int fd, const std::string& path);

}  // namespace lumi
