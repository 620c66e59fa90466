#pragma once
// The single-instance guard: an advisory flock on a file named
// "ZQStndAlneScreenSaverSemaphore" in $XDG_RUNTIME_DIR (else the temporary folder, with
// the user id in the name so users do not share it). The lock dies with the process, so
// a crashed instance never blocks the next one. Taken before any window exists.
#include <string>

namespace lumi {

std::string InstanceLockPath();

class TInstanceLock {
public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  enum TResult { lrAcquired, lrHeldElsewhere, lrUnavailable };
  // lrUnavailable (the file cannot be opened): go on without the guard.
  TResult Acquire(const std::string& path);
  void Release();

private:
  int FFd = -1;
};

}  // namespace lumi
