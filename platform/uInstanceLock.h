#pragma once
// The single-instance guard: an advisory flock on a file named
// "ZQStndAlneScreenSaverSemaphore" in $XDG_RUNTIME_DIR (else the temporary folder, with
// the user id in the name so users do not share it). The lock dies with the process, so
// a crashed instance never blocks the next one. Taken before any window exists.
//
// A second lock of the same kind beside it names the one copy that makes sound when
// several play at once (xscreensaver starts one per monitor, and its modes skip the
// single-instance lock): the sound output takes it when it first needs the audio device
// and holds it until it is destroyed.
#include <string>

namespace lumi {

std::string InstanceLockPath();
std::string SoundOwnerLockPath();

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
