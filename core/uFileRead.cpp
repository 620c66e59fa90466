#include "core/uFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/uErrors.h"

namespace lumi {

int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

void CheckRegularFile(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ELumiError(path + ": cannot read: " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw ELumiError(path + ": not a regular file");
}

std::string ReadOpenedFile(int fd, const std::string& path, size_t maxBytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ELumiError(path + ": cannot read: " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw ELumiError(path + ": not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    throw ELumiError(path + ": the file is " + std::to_string(st.st_size) + " bytes, more than the " +
                     std::to_string(maxBytes) + " allowed");
  // One byte more than the size says, so that a file that grows meanwhile is noticed; it
  // is read up to the cap and no further.
  std::string data(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got > maxBytes) break;
      data.resize(std::min(maxBytes + 1, got * 2 + 4096));
    }
    const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ELumiError(path + ": cannot read: " + std::strerror(errno));
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  if (got > maxBytes)
    throw ELumiError(path + ": the file grew past the " + std::to_string(maxBytes) + " bytes allowed");
  data.resize(got);
  return data;
}

namespace {

std::string ReadAndClose(int fd, const std::string& path, size_t maxBytes) {
  try {
    std::string data = ReadOpenedFile(fd, path, maxBytes);
    ::close(fd);
    return data;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace

std::string ReadFileWhole(const std::string& path, size_t maxBytes) {
  const int fd = OpenForReading(path);
  if (fd < 0) throw ELumiError(path + ": cannot open: " + std::strerror(errno));
  return ReadAndClose(fd, path, maxBytes);
}

std::optional<std::string> ReadFileIfExists(const std::string& path, size_t maxBytes) {
  const int fd = OpenForReading(path);
  if (fd >= 0) return ReadAndClose(fd, path, maxBytes);
  const int openError = errno;
  if (openError == ENOENT || openError == ENOTDIR) {
    // Missing, unless the name is a link whose target is gone (a disk not mounted): that
    // file is there for its owner and must not be replaced by an empty one.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    throw ELumiError(path + ": cannot read: it is a link to a missing file");
  }
  throw ELumiError(path + ": cannot read: " + std::strerror(openError));
}

}  // namespace lumi
