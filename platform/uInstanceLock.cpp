#include "platform/uInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/uPaths.h"

namespace lumi {

static std::string LockPath(const std::string& name) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && *run == '/' && DirectoryExists(run)) return JoinPath(run, name);
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp && *tmp == '/' && DirectoryExists(tmp)) ? tmp : "/tmp";
  return JoinPath(dir, name + "-" + std::to_string(::getuid()));
}

std::string InstanceLockPath() { return LockPath("ZQStndAlneScreenSaverSemaphore"); }

std::string SoundOwnerLockPath() { return LockPath("ZQStndAlneScreenSaverSound"); }

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& path) {
  Release();
  // O_NOFOLLOW: in a shared /tmp another user could plant a link under our name.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return lrUnavailable;
  // A file that another user planted under our name must not decide whether we run.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return lrUnavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? lrHeldElsewhere : lrUnavailable;
  }
  FFd = fd;
  return lrAcquired;
}

void TInstanceLock::Release() {
  if (FFd >= 0) {
    ::close(FFd);  // closing drops the lock; the file stays for the next run
    FFd = -1;
  }
}

}  // namespace lumi
