#pragma once
// TSoundScheduler: when each of a project's sound effects plays. The window calls
// InitSoundEffects once at show (when the "Sound" setting is on) and CheckSoundEffects
// right after it and then once per frame, on the GUI thread.
//
// Per effect (SoundOption): 0 continuous, started in a loop at the first pass and never
// again; 1 random, played once each time a waiting period drawn from [MinDelay, MaxDelay)
// whole seconds has passed (bounds swapped when reversed, equal bounds give that value);
// 2 periodic, played once every MinDelay seconds; anything else never plays. A period is
// measured from the moment the effect last played, so late periods never catch up.
//
// A pass only plays: the window handles its events in its own loop, never from inside a
// pass, so nothing closes under it. An error in a pass ends that pass silently.
//
// Pure logic: time comes from the tick clock (core/uTickClock), chance from the process
// random generator (core/uRandom); nothing here includes SDL.
#include <array>
#include <cstdint>
#include <functional>

#include "project/uFileIO.h"

namespace lumi {

class TSoundOutput;

struct TSoundCtr {
  bool Enabled = false;    // the file exists and the output took it
  bool Played = false;     // continuous: started
  int64_t StartTick = 0;   // when the current waiting period began
  int64_t Interval = 0;    // the current waiting period, whole seconds
  int Slot = -1;           // the output's slot that holds this effect's sound
  int32_t SoundOption = 0;
  int32_t MinDelay = 0;
  int32_t MaxDelay = 0;
};

// A whole number of seconds in [a, b), or [b, a) when b < a; a when they are equal.
int64_t RandomDelay(int32_t a, int32_t b);

class TSoundScheduler {
public:
  // fileExists answers whether an effect's file is there (FileExists by default).
  void InitSoundEffects(const TArrSound& effects, int count, TSoundOutput& output,
                        const std::function<bool(const std::string&)>& fileExists = {});
  void CheckSoundEffects(TSoundOutput& output);

  const TSoundCtr& Ctr(int i) const { return FSoundCtr[static_cast<size_t>(i)]; }
  int Count() const { return FCount; }

private:
  std::array<TSoundCtr, kSoundSlots> FSoundCtr{};
  int FCount = 0;
};

}  // namespace lumi
