#include "objects/uObjectThread.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "objects/uAnimObject.h"

namespace lumi {
namespace {

constexpr int64_t kIdleWakeNs = TObjectThread::kIdleWakeMs * 1000000;

// Bumped by every frame shown and by every Resume, Suspend and end of a thread: all
// threads sleep on it (a futex), so that one call wakes every thread after a frame, and
// one that was about to sleep when it changed does not. Each thread sleeps with one bit of
// the futex's wake mask, so that waking one thread wakes only those few that share its
// bit; they find nothing due and sleep again.
std::atomic<uint32_t> g_wake{0};
std::atomic<uint32_t> g_nextBit{0};
// The bit of the wake mask with which only playing threads sleep: a frame shown wakes
// them alone, not the paused ones.
constexpr uint32_t kFrameBit = 1u << 31;

void Wake(uint32_t mask) {
  g_wake.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_wake), FUTEX_WAKE_BITSET | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr,
          nullptr, mask);
}

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// Sleeps while *word holds `seen`, until the monotonic time `until` (0: no limit), or until
// a wake-up whose mask shares a bit with `mask`. A spurious return is harmless, the caller
// looks again.
void SleepOn(std::atomic<uint32_t>& word, uint32_t seen, int64_t until, uint32_t mask) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  timespec ts{static_cast<time_t>(until / 1000000000), static_cast<long>(until % 1000000000)};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen,
          until > 0 ? &ts : nullptr, nullptr, mask);
}

}  // namespace

void TObjectThread::FrameShown() { Wake(kFrameBit); }

int64_t TObjectThread::StepsOwed(int64_t now, int64_t& last) {
  const int64_t newest = now / kStepNs * kStepNs;
  if (newest <= last) return 0;
  const int64_t owed = (newest - last) / kStepNs;
  last = newest;
  return owed < kMaxCatchUp ? owed : kMaxCatchUp;
}

TObjectThread::TObjectThread(TAnimObject& object)
    : FObject(object), FMask(1u << (g_nextBit.fetch_add(1, std::memory_order_relaxed) % 31)) {}

TObjectThread::~TObjectThread() {
  {
    std::lock_guard<std::mutex> l(FLock);
    FRunning = false;
    FTerminated.store(true);
  }
  Wake(FMask);
  if (FThread.joinable()) FThread.join();
}

void TObjectThread::Resume() {
  {
    std::lock_guard<std::mutex> l(FLock);
    if (FTerminated.load()) return;
    if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
    FRunning = true;
  }
  Wake(FMask);
}

void TObjectThread::Suspend() {
  std::unique_lock<std::mutex> l(FLock);
  FRunning = false;
  Wake(FMask);
  FStepDone.wait(l, [this] { return !FInStep; });
}

bool TObjectThread::Suspended() const {
  std::lock_guard<std::mutex> l(FLock);
  return !FRunning;
}

void TObjectThread::Execute() {
  int64_t last = -1;  // the grid time of the last step made; -1: none since Resume
  for (;;) {
    // The wake-up count first: a change made after this load (the end, a Resume) either
    // shows in the flags read below or ends the sleep at once.
    const uint32_t seen = g_wake.load();
    if (FTerminated.load()) break;
    bool running;
    {
      std::lock_guard<std::mutex> l(FLock);
      running = FRunning;
    }
    if (!running) {
      last = -1;
      SleepOn(g_wake, seen, 0, FMask);
      continue;
    }
    const int64_t now = MonotonicNs();
    if (last < 0) last = now / kStepNs * kStepNs;  // the first step falls on the next grid point
    SleepOn(g_wake, seen, now + kIdleWakeNs, FMask | kFrameBit);
    const int64_t owed = StepsOwed(MonotonicNs(), last);
    if (owed == 0) continue;  // nothing due yet: woken for another thread's sake
    {
      std::lock_guard<std::mutex> l(FLock);
      if (!FRunning) continue;
      FInStep = true;
    }
    MakeSteps(owed, FRunning, [this] { FObject.Animate(); });
    {
      std::lock_guard<std::mutex> l(FLock);
      FInStep = false;
    }
    FStepDone.notify_all();
  }
}

}  // namespace lumi
