#include "core/uRandom.h"

#include <chrono>
#include <mutex>

namespace lumi {
namespace {
std::mutex g_lock;
uint32_t g_seed = 0;
std::optional<uint32_t> g_override;

uint32_t Next() {  // caller holds g_lock
  g_seed = g_seed * 0x08088405u + 1u;
  return g_seed;
}
}  // namespace

void RandSeed(uint32_t seed) {
  std::lock_guard<std::mutex> l(g_lock);
  g_seed = seed;
}

uint32_t GetRandSeed() {
  std::lock_guard<std::mutex> l(g_lock);
  return g_seed;
}

void Randomize() {
  std::lock_guard<std::mutex> l(g_lock);
  if (g_override) {
    g_seed = *g_override;
    return;
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  g_seed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetRandomizeOverride(std::optional<uint32_t> seed) {
  std::lock_guard<std::mutex> l(g_lock);
  g_override = seed;
}

int Random(int range) {
  if (range <= 0) return 0;
  std::lock_guard<std::mutex> l(g_lock);
  return static_cast<int>((static_cast<uint64_t>(Next()) * static_cast<uint32_t>(range)) >> 32);
}

double RandomFloat() {
  std::lock_guard<std::mutex> l(g_lock);
  return static_cast<double>(Next()) * (1.0 / 4294967296.0);
}

}  // namespace lumi
