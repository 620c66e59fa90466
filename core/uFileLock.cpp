#include "core/uFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace lumi {

std::string LockFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".lock";
}

TFileLock::TFileLock(const std::string& path) {
  // No link is followed: one planted here must not have us create a file elsewhere.
  FFd = ::open(LockFileName(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (FFd < 0) return;
  while (::flock(FFd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(FFd);
    FFd = -1;
    return;
  }
}

TFileLock::~TFileLock() {
  if (FFd >= 0) ::close(FFd);  // closing releases the lock
}

}  // namespace lumi
