#include "core/uRandom.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace lumi {
namespace {
// A draw advances the seed with one compare-and-swap: a hundred motion threads draw
// several numbers each step, and a lock they contend for would put them to sleep.
std::atomic<uint32_t> g_seed{0};
std::mutex g_overrideLock;
std::optional<uint32_t> g_override;

uint32_t Next() {
  uint32_t seed = g_seed.load(std::memory_order_relaxed), next;
  do {
    next = seed * 0x08088405u + 1u;
  } while (!g_seed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
  return next;
}
}  // namespace

void RandSeed(uint32_t seed) { g_seed.store(seed, std::memory_order_relaxed); }

uint32_t GetRandSeed() { return g_seed.load(std::memory_order_relaxed); }

void Randomize() {
  std::lock_guard<std::mutex> l(g_overrideLock);
  if (g_override) {
    g_seed.store(*g_override, std::memory_order_relaxed);
    return;
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  g_seed.store(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()),
               std::memory_order_relaxed);
}

void SetRandomizeOverride(std::optional<uint32_t> seed) {
  std::lock_guard<std::mutex> l(g_overrideLock);
  g_override = seed;
}

int Random(int range) {
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(Next()) * static_cast<uint32_t>(range)) >> 32);
}

double RandomFloat() {
  return static_cast<double>(Next()) * (1.0 / 4294967296.0);
}

}  // namespace lumi
