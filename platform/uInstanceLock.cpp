#include "platform/uInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

// $XDG_CACHE_HOME/lumivale (default ~/.cache/lumivale), made with mode 0700 when missing:
// a place under the user's home that no other user can take first. Empty when there is
// no home, or the folder cannot be made, is not a private folder of ours or cannot be
// written to (a read-only home).
std::string CacheLockFolder() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = JoinPath(home, ".cache");
  } else {
    return std::string();
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = JoinPath(base, "lumivale");
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  if (!IsPrivateFolder(dir) || ::access(dir.c_str(), W_OK) != 0) return std::string();
  return dir;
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
  // Before the shared temporary folder, where another user can make our folder's names
  // first and so lock us out.
  if (const std::string dir = CacheLockFolder(); !dir.empty() && consider(JoinPath(dir, name)))
    return JoinPath(dir, name);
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

std::string WallpaperLockPath() { return LockPath("lumivale-wallpaper.lock"); }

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
