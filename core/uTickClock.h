#pragma once
// The millisecond tick counter: CLOCK_MONOTONIC in milliseconds, truncated to an unsigned
// 32-bit value so that it wraps like the system counter it stands for. Tests and offline
// rendering switch it to a fake value they move themselves; every caller in the program
// reads time through GetTickCount so that a frame can be rendered exactly.
#include <cstdint>

namespace lumi {

uint32_t GetTickCount();
// Fake clock: from now on GetTickCount answers the given value until it is set again
// or the real clock is restored.
void SetFakeTick(uint32_t tick);
void AdvanceFakeTick(uint32_t ms);
void UseRealClock();
bool IsFakeClock();
// Sleeps on the real clock, or returns at once when the clock is fake.
void SleepMs(uint32_t ms);

}  // namespace lumi
