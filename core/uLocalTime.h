#pragma once
// The local time of day, read by the analog clock once per frame. Like the tick counter it
// is a seam: tests and offline rendering fix the time the clock shows, so that its frames
// are repeatable; everyone else gets the system's local time.
#include <optional>

namespace lumi {

struct TTimeOfDay {
  int Hour = 0;    // 0..23
  int Minute = 0;  // 0..59
  int Second = 0;  // 0..59
  bool operator==(const TTimeOfDay&) const = default;
};

TTimeOfDay GetLocalTimeOfDay();
// From now on GetLocalTimeOfDay answers the given time; nullopt restores the real time.
void SetFixedLocalTime(std::optional<TTimeOfDay> time);

// "HH:MM:SS" (also H:MM:SS) with hours 0..23; nullopt for anything else.
std::optional<TTimeOfDay> ParseTimeOfDay(const char* text);

}  // namespace lumi
