#pragma once
// TObjectThread: runs one object's motion steps. Each step is the object's Animate; the
// steps fall due every 5 ms of the real clock, on a grid of the monotonic clock (no
// spinning, also under a fake tick clock).
//
// A thread does not wake for every step: a wake-up costs the processor far more than a
// step, and a hundred playing objects waking every 5 ms keep a core a quarter busy. It
// wakes when the renderer has shown a frame (FrameShown, every ~33 ms in the player) and
// makes the steps that fell due since it last stepped, so each frame sees the steps of
// the time since the previous one, 6 or 7 at 30 frames a second, as with a wake-up per
// step. With no renderer it wakes on its own every kIdleWakeMs. Motion is counted in
// steps, so the motion per second is that of one step every 5 ms. A thread that wakes
// late (a stalled renderer, a busy machine) makes at most kMaxCatchUp steps; a longer
// stall is not made up.
//
// Contract (all calls from the main thread):
//   created paused with its object; the system thread itself is started by the first
//   Resume, so an object that never plays costs no thread.
//   Resume   steps run from the next grid point on.
//   Suspend  no step starts once it is called (the flag is looked at before every step of
//            a catch-up); a step under way finishes first. Everything the steps wrote is
//            visible to the caller afterwards (the lock orders it).
//   destroy  ends the thread (waking it from its sleep) and joins it.
#include <atomic>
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
  static constexpr int64_t kStepNs = int64_t{kStepSleepMs} * 1000000;
  static constexpr int64_t kIdleWakeMs = 50;
  static constexpr int64_t kMaxCatchUp = 20;

  // Wakes every playing thread to make its steps due; the renderer calls it once per
  // frame shown, from any thread.
  static void FrameShown();

  // The steps due when a thread wakes at `now` (ns of the monotonic clock): those on the
  // step grid after `last` (the time of the last step made) up to now, at most
  // kMaxCatchUp. Moves `last` to the newest of them.
  static int64_t StepsOwed(int64_t now, int64_t& last);

  // Makes up to `owed` steps while `running` holds, looking at it before each one, so a
  // Suspend that comes during a step ends the catch-up after that step. Answers the steps
  // made.
  template <class Step>
  static int64_t MakeSteps(int64_t owed, const std::atomic<bool>& running, Step&& step) {
    int64_t made = 0;
    while (made < owed && running.load()) {
      step();
      ++made;
    }
    return made;
  }

private:
  void Execute();

  TAnimObject& FObject;
  const uint32_t FMask;  // this thread's bit of the shared wake-up's mask
  mutable std::mutex FLock;
  std::condition_variable FStepDone;
  std::atomic<bool> FRunning{false};  // written under FLock; read between steps without it
  bool FInStep = false;   // under FLock
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

}  // namespace lumi
