#include "platform/uInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/uErrors.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"

namespace lumi {

namespace {

// How many private folder names are tried in the temporary folder before giving up.
constexpr int kFolderNames = 8;

// Nothing stands at the path yet, or a regular file of ours: a place the lock may use.
bool Usable(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

std::string LockPath(const std::string& name) {
  std::string first;
  auto consider = [&first](const std::string& path) {
    if (first.empty()) first = path;
    return Usable(path);
  };
  if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
    std::string dir = run;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (IsPrivateFolder(dir) && consider(JoinPath(dir, name))) return JoinPath(dir, name);
  }
  std::string base;
  try {
    base = UserTempDir();
  } catch (const ELumiError&) {
    return first;
  }
  const std::string folder = "lumivale-" + std::to_string(::geteuid());
  for (int k = 0; k < kFolderNames; ++k) {
    const std::string sub = k == 0 ? folder : folder + "." + std::to_string(k);
    std::string dir;
    try {
      dir = UserPrivateFolder(sub);
    } catch (const ELumiError&) {
      // A link or someone else's folder under this name (which Acquire refuses when it
      // is all there is), or none could be made.
      if (first.empty()) first = JoinPath(base, sub);
      continue;
    }
    if (consider(JoinPath(dir, name))) return JoinPath(dir, name);
  }
  return first;
}

}  // namespace

std::string InstanceLockPath() { return LockPath("ZQStndAlneScreenSaverSemaphore"); }

std::string SoundOwnerLockPath() { return LockPath("ZQStndAlneScreenSaverSound"); }

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& path) {
  Release();
  if (path.empty()) return lrUnavailable;
  // O_NONBLOCK: a FIFO planted under our name must not hang the open.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    // Something stands there that we may not open as our lock file (a link, a folder,
    // another user's file): taken. Nothing there (no such folder, read-only): unavailable.
    struct stat st {};
    return errno == ELOOP || ::lstat(path.c_str(), &st) == 0 ? lrTaken : lrUnavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return lrTaken;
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
