#pragma once
// TSessionWatch: whether the session is locked (logind's LockedHint on our session) and
// whether the machine runs on battery (UPower's OnBattery), heard over the system bus
// through GLib's GDBus. Both are read at the start and then followed by their
// PropertiesChanged signals, on a thread of its own that sleeps in GLib's main loop and
// wakes only when the bus says something. A service that is not there (no system bus,
// no logind, no UPower) counts as unlocked, on mains.
//
// Our session: $XDG_SESSION_ID through the manager's GetSession, else logind's "auto"
// session (the caller's).
//
// Contract: construct and destroy on the owner's thread (the destructor ends the
// thread). Fd becomes readable after a change; the owner then calls TakeChange (which
// empties it) and reads Locked and OnBattery, from any thread.
#include <atomic>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace lumi {

class TSessionWatch {
public:
  TSessionWatch();
  ~TSessionWatch();
  TSessionWatch(const TSessionWatch&) = delete;
  TSessionWatch& operator=(const TSessionWatch&) = delete;

  int Fd() const { return FEvent; }
  // True when something changed since the last call.
  bool TakeChange();
  bool Locked() const { return FLocked.load(); }
  bool OnBattery() const { return FOnBattery.load(); }

  // The thread's side, public for GLib's callbacks.
  void SetLocked(bool on);
  void SetOnBattery(bool on);

private:
  void Run();

  int FEvent = -1;  // an eventfd
  std::atomic<bool> FLocked{false}, FOnBattery{false};
  GMainContext* FContext = nullptr;
  GMainLoop* FLoop = nullptr;
  std::thread FThread;
};

}  // namespace lumi
