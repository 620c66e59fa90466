/*
 * Forwards each value present in the setup to its global override, and on destruction clears the
 * overrides without asking which were set.
 */
#include "support/uTestTime.h"

#include "core/uRandom.h"
#include "core/uTickClock.h"

namespace lumi::test {

void TFixedTime::Again() {
  if (FSetup.Tick) SetFakeTick(*FSetup.Tick);
  if (FSetup.Randomize) SetRandomizeOverride(*FSetup.Randomize);
  if (FSetup.Seed) RandSeed(*FSetup.Seed);
  if (FSetup.LocalTime) SetFixedLocalTime(*FSetup.LocalTime);
}

TFixedTime::~TFixedTime() {
  UseRealClock();
  SetRandomizeOverride(std::nullopt);
  SetFixedLocalTime(std::nullopt);
}

}  // namespace lumi::test
