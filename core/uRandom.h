#pragma once
// The process-wide random generator. Every thread draws from it (object motion, engine,
// weather), so each draw advances the seed indivisibly, without a lock. It is a 32-bit
// linear congruential generator whose sequence depends only on the seed, so offline
// rendering is repeatable.
//
// Seeding: Randomize() seeds from the clock, unless a fixed seed was set with
// SetRandomizeOverride() (offline rendering and tests), in which case it seeds with that.
#include <cstdint>
#include <optional>

namespace lumi {

void RandSeed(uint32_t seed);
uint32_t GetRandSeed();
void Randomize();
void SetRandomizeOverride(std::optional<uint32_t> seed);

// 0 .. range-1; 0 when range <= 0.
int Random(int range);
// [0, 1)
double RandomFloat();

}  // namespace lumi
