#pragma once
// TObjectThread: runs one object's motion steps. Each step is the object's Animate; the
// thread sleeps 5 ms on the real clock between steps (no spinning, also under a fake tick
// clock).
//
// Contract (all calls from the main thread):
//   created paused with its object; the system thread itself is started by the first
//   Resume, so an object that never plays costs no thread.
//   Resume   steps run from now on.
//   Suspend  no step runs after it returns; a step under way finishes first. Everything
//            the steps wrote is visible to the caller afterwards (the lock orders it).
//   destroy  ends the thread and joins it.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace lumi {

class TAnimObject;

class TObjectThread {
public:
  explicit TObjectThread(TAnimObject& object);
  ~TObjectThread();
  TObjectThread(const TObjectThread&) = delete;
  TObjectThread& operator=(const TObjectThread&) = delete;

  void Resume();
  void Suspend();
  bool Suspended() const;

  static constexpr uint32_t kStepSleepMs = 5;

private:
  void Execute();

  TAnimObject& FObject;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FRunning = false;
  bool FTerminated = false;
  bool FInStep = false;
  std::thread FThread;
};

}  // namespace lumi
