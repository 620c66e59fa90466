#pragma once
// Serialising the read-modify-write of a file that several runs may change at once
// (~/.xscreensaver, the studio catalogue, settings files): the whole read, change and
// replace runs while a TFileLock on the file is held, so that no run's change is lost to
// another's. The lock is an advisory flock on ".<name>.lock" beside the file, taken by
// every writer of this program; it dies with the process, so a killed run never blocks
// later ones. The lock file stays: removing it would let two runs lock two different
// files of the same name.
//
// One object belongs to one thread; it blocks until the lock is granted.
#include <string>

namespace lumi {

class TFileLock {
public:
  // Locks the file `path` (which need not exist). A lock file that cannot be made (a
  // folder that is missing or read-only) leaves the object unlocked: the write that
  // follows fails on its own with the reason.
  explicit TFileLock(const std::string& path);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;
  bool Locked() const { return FFd >= 0; }

private:
  int FFd = -1;
};

// The lock file of `path`: ".<name>.lock" in the same folder.
std::string LockFileName(const std::string& path);

}  // namespace lumi
