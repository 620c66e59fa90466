/*
 * Answers time from the monotonic clock or, while g_fake is set, from g_fakeTick, which moves only
 * through SetFakeTick and AdvanceFakeTick.
 */
#include "core/uTickClock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace lumi {
namespace {
std::atomic<bool> g_fake{false};
std::atomic<uint32_t> g_fakeTick{0};
}  // namespace

uint32_t GetTickCount() {
  if (g_fake.load(std::memory_order_relaxed)) return g_fakeTick.load(std::memory_order_relaxed);
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Wraps after about 49.7 days; unsigned 32-bit subtraction still gives the right span across it:
  // 5 - 4294967290 is 11.
  return static_cast<uint32_t>(ms);
}

void SetFakeTick(uint32_t tick) {
  g_fakeTick.store(tick, std::memory_order_relaxed);
  g_fake.store(true, std::memory_order_relaxed);
}

void AdvanceFakeTick(uint32_t ms) {
  // Adds to the last fake value, which UseRealClock leaves in place.
  g_fakeTick.fetch_add(ms, std::memory_order_relaxed);
  g_fake.store(true, std::memory_order_relaxed);
}

void UseRealClock() { g_fake.store(false, std::memory_order_relaxed); }

bool IsFakeClock() { return g_fake.load(std::memory_order_relaxed); }

void SleepMs(uint32_t ms) {
  if (IsFakeClock() || ms == 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace lumi
