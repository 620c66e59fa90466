#pragma once
// The single-instance guard: an advisory flock on a file named
// "ZQStndAlneScreenSaverSemaphore". The lock dies with the process, so a crashed instance
// never blocks the next one. Taken before any window exists.
//
// A second lock of the same kind beside it names the one copy that makes sound when
// several play at once (xscreensaver starts one per monitor, and its modes skip the
// single-instance lock): the sound output takes it when it first needs the audio device
// and holds it until it is destroyed.
//
// Where the lock file lives: $XDG_RUNTIME_DIR when that is a real folder of the user that
// no one else may write to; else $XDG_CACHE_HOME/lumivale (default ~/.cache/lumivale, made
// with mode 0700), a place no other user can take first; only when neither can hold it,
// the private folder "lumivale-<uid>" (mode 0700) that we make in the shared temporary
// folder (core/uTempDir.h). A place whose lock file is a link or someone else's file, or
// whose folder is, is passed over for the next one ("lumivale-<uid>.1", ".2", ...), so
// that no planted file can switch the guard off: every copy of ours looks at the same
// places in the same order and settles on the same file.
#include <string>

namespace lumi {

// The lock files' paths. They may make the private folder on the way; they never fail:
// when no place is usable they answer the first one, which Acquire then refuses.
std::string InstanceLockPath();
std::string SoundOwnerLockPath();
// The wallpaper's lock: the one copy that plays behind the desktop holds it, and listens
// on the control socket beside it (platform/uControlSocket.h).
std::string WallpaperLockPath();

class TInstanceLock {
public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  enum TResult {
    lrAcquired,
    lrHeldElsewhere,  // another copy holds it
    lrTaken,          // the path is a link, or a file that is not a regular one of ours:
                      // the guard cannot be had, and the caller acts as if it were held
    lrUnavailable,    // the file cannot be made (no such folder, read-only, ...): go on
                      // without the guard
  };
  // Opens the file without following a link (creating it when missing), checks that it
  // is a regular file of this user, and locks it without waiting.
  TResult Acquire(const std::string& path);
  void Release();

  // lrHeldElsewhere or lrTaken: this copy must not go on as if it held the lock.
  static bool Refused(TResult r) { return r == lrHeldElsewhere || r == lrTaken; }

private:
  int FFd = -1;
};

}  // namespace lumi
