#include "core/uLocalTime.h"

#include <atomic>
#include <ctime>

namespace lumi {
namespace {
// Seconds of the day plus one, 0 when the real time is used: one word, so a reader on
// another thread never sees half a time.
std::atomic<int> g_fixed{0};
}  // namespace

TTimeOfDay GetLocalTimeOfDay() {
  const int fixed = g_fixed.load(std::memory_order_relaxed);
  if (fixed > 0) return {(fixed - 1) / 3600, (fixed - 1) / 60 % 60, (fixed - 1) % 60};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec % 60};  // a leap second shows as :00
}

void SetFixedLocalTime(std::optional<TTimeOfDay> time) {
  g_fixed.store(time ? time->Hour * 3600 + time->Minute * 60 + time->Second + 1 : 0,
                std::memory_order_relaxed);
}

std::optional<TTimeOfDay> ParseTimeOfDay(const char* text) {
  int v[3] = {0, 0, 0};
  const char* p = text;
  for (int part = 0; part < 3; ++part) {
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 2) {
      v[part] = v[part] * 10 + (*p++ - '0');
      ++digits;
    }
    if (digits == 0 || (part > 0 && digits != 2)) return std::nullopt;
    if (part < 2 && *p++ != ':') return std::nullopt;
  }
  if (*p != '\0' || v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
  return TTimeOfDay{v[0], v[1], v[2]};
}

}  // namespace lumi
