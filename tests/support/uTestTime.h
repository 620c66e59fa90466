#pragma once
// TFixedTime: time and randomness fixed for one test, the way offline rendering fixes them:
// a fake tick, the seed Randomize() takes, the generator's seed now, and the local time of
// day the clock reads. Held by a test or its fixture; when it goes, every one of them is
// given back (the real clock, Randomize from the clock, the real local time), whatever
// the test set in between. Single-threaded use: set before any thread of the test starts.
//
//   test::TFixedTime time{{.Tick = 1000, .Randomize = 7}};
#include <cstdint>
#include <optional>

#include "core/uLocalTime.h"

namespace lumi::test {

struct TTimeSetup {
  // Each left out stays as it is (the real one); initialised so that a designated
  // initializer may leave it out.
  std::optional<uint32_t> Tick = std::nullopt;       // GetTickCount's value (SetFakeTick)
  std::optional<uint32_t> Randomize = std::nullopt;  // the seed Randomize() takes (SetRandomizeOverride)
  std::optional<uint32_t> Seed = std::nullopt;       // the generator's seed now (RandSeed)
  std::optional<TTimeOfDay> LocalTime = std::nullopt;
};

class TFixedTime {
public:
  explicit TFixedTime(const TTimeSetup& setup) : FSetup(setup) { Again(); }
  ~TFixedTime();
  // Sets them to the setup's values again (a test that starts over within itself).
  void Again();
  TFixedTime(const TFixedTime&) = delete;
  TFixedTime& operator=(const TFixedTime&) = delete;

private:
  TTimeSetup FSetup;
};

}  // namespace lumi::test
