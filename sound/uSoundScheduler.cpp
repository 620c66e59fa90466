#include "sound/uSoundScheduler.h"

#include <algorithm>
#include <climits>

#include "core/uPaths.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "sound/uSoundOutput.h"

namespace lumi {

int64_t RandomDelay(int32_t a, int32_t b) {
  const int64_t lo = std::min(a, b), hi = std::max(a, b);
  // Random takes an int: a span wider than that (only from a damaged file) is cut.
  return lo + Random(static_cast<int>(std::min<int64_t>(hi - lo, INT_MAX)));
}

// Whole seconds since start. The tick counter wraps every 49.7 days: the difference is
// taken on 32 bits so that a period running across the wrap still ends.
static int64_t ElapsedSeconds(int64_t startTick) {
  return static_cast<uint32_t>(GetTickCount() - static_cast<uint32_t>(startTick)) / 1000;
}

void TSoundScheduler::InitSoundEffects(const TArrSound& effects, int count, TSoundOutput& output,
                                       const std::function<bool(const std::string&)>& fileExists) {
  FCount = std::clamp(count, 0, kSoundSlots);
  for (int i = 0; i < FCount; ++i) {
    const TSoundRec& rec = effects[static_cast<size_t>(i)];
    TSoundCtr& c = FSoundCtr[static_cast<size_t>(i)];
    c = TSoundCtr{};
    c.StartTick = GetTickCount();
    // A copy: the project may be gone (closed mid-pass) while the scheduler still runs.
    c.SoundOption = rec.SoundOption;
    c.MinDelay = rec.MinDelay;
    c.MaxDelay = rec.MaxDelay;
    if (!(fileExists ? fileExists(rec.SoundFile) : FileExists(rec.SoundFile))) continue;
    c.Enabled = true;
    try {
      // Each effect plays the slot its own file went into, even when an earlier effect's
      // file was missing and the slots shifted.
      c.Slot = output.AddSound(rec.SoundFile);
      if (c.SoundOption == 1) c.Interval = RandomDelay(c.MinDelay, c.MaxDelay);
      else if (c.SoundOption == 2) c.Interval = c.MinDelay;
    } catch (...) {
      c.Enabled = false;
    }
  }
}

void TSoundScheduler::CheckSoundEffects(TSoundOutput& output) {
  try {
    for (int i = 0; i < FCount; ++i) {
      TSoundCtr& c = FSoundCtr[static_cast<size_t>(i)];
      const int64_t elapsed = ElapsedSeconds(c.StartTick);
      if (!c.Enabled) continue;
      bool play = false;
      if (c.SoundOption == 0) {
        play = !c.Played;
        c.Played = true;
      } else if (c.SoundOption == 1 && c.Interval <= elapsed) {
        c.StartTick = GetTickCount();
        c.Interval = RandomDelay(c.MinDelay, c.MaxDelay);
        play = true;
      } else if (c.SoundOption == 2 && c.MinDelay <= elapsed) {
        c.StartTick = GetTickCount();
        play = true;
      }
      if (!play) continue;
      output.Play(c.Slot, c.SoundOption == 0);
    }
  } catch (...) {
    // Called from the frame loop, where a failed sound must not stop the show: the pass
    // ends and the next frame's pass tries again. Nothing here can be told more.
  }
}

}  // namespace lumi
