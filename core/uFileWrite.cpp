#include "core/uFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/uErrors.h"

namespace lumi {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw ELumiError("cannot " + what + " " + path + ": " + std::strerror(err));
}

// A name beside the target that no other writer (thread or process) picks.
std::string SideName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void WriteFileWhole(const std::string& path, std::string_view data) {
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string side;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    side = SideName(path);
    fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) Fail("write", path, errno);
  }
  if (fd < 0) Fail("write", path, EEXIST);
  int err = 0;
  if (!WriteAll(fd, data)) err = errno;
  if (!err && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(side.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(side.c_str());
    Fail("write", path, err);
  }
}

void ForceDirectories(const std::string& dir, unsigned mode) {
  if (dir.empty()) return;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    const std::string part = dir.substr(0, pos);
    if (part.empty() || part == "/") continue;
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) Fail("create folder", part, ENOTDIR);
      continue;
    }
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) Fail("create folder", part, errno);
  }
}

}  // namespace lumi
