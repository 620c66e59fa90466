/*
 * Drives a TSoundScheduler by hand on a fake clock and checks which slots it asks the output to
 * play, when, and whether in a loop. InitSoundEffects takes the effects and passes their files to
 * the output's AddSound; a call of CheckSoundEffects is then one pass at the current fake tick. A
 * recording output stands in for the device and logs the requests with the tick of the same clock,
 * so periods can be compared to the millisecond. Seeding the random generator makes the random
 * delays repeatable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/uErrors.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "sound/uSoundOutput.h"
#include "sound/uSoundScheduler.h"

namespace lumi {
namespace {

struct TPlayed {
  int Slot;
  bool Loop;
  uint32_t Tick;
};

// What the scheduler asked of the output, kept outside it so that it outlives the output.
struct TLog {
  std::vector<std::string> Added;
  std::vector<TPlayed> Played;
  bool Destroyed = false;
  int CallsAfterDestroy = 0;
};

class TRecordingOutput : public TSilentSoundOutput {
public:
  explicit TRecordingOutput(TLog& log) : FLog(log) {}
  ~TRecordingOutput() override { FLog.Destroyed = true; }
  int AddSound(const std::string& fileName) override {
    Touch();
    FLog.Added.push_back(fileName);
    // Counted up before the throw, so with b, bad, d the last file gets slot 2.
    const int slot = FSlots++;  // a failed file keeps its number taken
    if (fileName.find("bad") != std::string::npos) throw ELumiError(fileName + ": cannot load");
    return slot;
  }
  void Play(int slot, bool loop) override {
    Touch();
    // Logged before the throw, so a play that fails still shows up in the log.
    FLog.Played.push_back({slot, loop, GetTickCount()});
    if (slot == ThrowOnSlot) throw ELumiError("device gone");
  }
  // Slots count from 0, so -1 makes no play fail.
  int ThrowOnSlot = -1;

private:
  void Touch() {
    if (FLog.Destroyed) ++FLog.CallsAfterDestroy;
  }
  TLog& FLog;
  int FSlots = 0;
};

// As the tests below show, option 0 loops from the show on, 1 waits a random time between the two
// delays, and 2 repeats after minDelay. Delays are in whole seconds, while the clock runs in
// milliseconds.
TSoundRec Effect(const std::string& file, int option, int minDelay = 0, int maxDelay = 0) {
  TSoundRec r;
  r.SoundFile = file;
  r.SoundOption = option;
  r.MinDelay = minDelay;
  r.MaxDelay = maxDelay;
  return r;
}

// The file check given to InitSoundEffects; a name it rejects never reaches AddSound.
bool NotMissing(const std::string& name) { return name.find("missing") == std::string::npos; }

constexpr uint32_t kStart = 100000;

struct SoundScheduler : ::testing::Test {
  void SetUp() override {
    SetFakeTick(kStart);
    RandSeed(12345);
  }
  // The fake clock is global state, so it must not leak into the next test.
  void TearDown() override { UseRealClock(); }

  // Show: InitSoundEffects and the first pass; then a pass every step ms until `until`.
  void Run(const std::vector<TSoundRec>& effects, uint32_t until, uint32_t step) {
    TArrSound arr{};
    for (size_t i = 0; i < effects.size(); ++i) arr[i] = effects[i];
    Sched.InitSoundEffects(arr, static_cast<int>(effects.size()), Out, NotMissing);
    Sched.CheckSoundEffects(Out);
    // The last pass may lie beyond `until`: 100 with a step of 32 ends at 128.
    while (GetTickCount() - kStart < until) {
      AdvanceFakeTick(step);
      Sched.CheckSoundEffects(Out);
    }
  }
  // The waiting periods between show and the first play and between plays, in ms.
  std::vector<uint32_t> Periods() const {
    std::vector<uint32_t> p;
    uint32_t last = kStart;
    for (const TPlayed& pl : Log.Played) {
      p.push_back(pl.Tick - last);
      last = pl.Tick;
    }
    return p;
  }

  TLog Log;
  TRecordingOutput Out{Log};
  TSoundScheduler Sched;
};

TEST(RandomDelay, DrawsFromTheHalfOpenRangeEitherWayRound) {
  struct Row { int A, B, Lo, Hi; };
  const Row rows[] = {{5, 10, 5, 9}, {10, 5, 5, 9}, {7, 7, 7, 7}, {0, 0, 0, 0}, {0, 1, 0, 0}, {-2, 2, -2, 1}};
  RandSeed(7);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.A) + ".." + std::to_string(r.B));
    std::set<int64_t> seen;
    for (int i = 0; i < 500; ++i) seen.insert(RandomDelay(r.A, r.B));
    EXPECT_EQ(*seen.begin(), r.Lo);
    EXPECT_EQ(*seen.rbegin(), r.Hi);
    // With the lowest and highest value right, a full count means that nothing between was left
    // out. At most five values share 500 draws, so a gap by chance is practically impossible.
    EXPECT_EQ(seen.size(), static_cast<size_t>(r.Hi - r.Lo + 1));
  }
}

TEST_F(SoundScheduler, RandomPeriodsAreWholeSecondsFromFiveToNine) {
  struct Row { int Min, Max; };
  for (const Row r : {Row{5, 10}, Row{10, 5}}) {
    SCOPED_TRACE(std::to_string(r.Min) + ".." + std::to_string(r.Max));
    SetUp();
    // Out holds a reference to Log, so the log is emptied in place. Its slot counter runs on from
    // row to row, which is why slots are not checked here.
    Log = TLog{};
    // The step must divide 1000, or passes would miss the exact second and p % 1000 would not be
    // 0. In 2000 s there are over 200 plays, plenty to see all five lengths.
    Run({Effect("a.wav", 1, r.Min, r.Max)}, 2000 * 1000, 100);
    std::set<uint32_t> seconds;
    for (uint32_t p : Periods()) {
      EXPECT_EQ(p % 1000, 0u);
      seconds.insert(p / 1000);
    }
    EXPECT_EQ(seconds, (std::set<uint32_t>{5, 6, 7, 8, 9}));
    for (const TPlayed& pl : Log.Played) EXPECT_FALSE(pl.Loop);
  }
}

TEST_F(SoundScheduler, PeriodicEffectFirstPlaysAtItsPeriodAndRestartsWhenItPlays) {
  TArrSound arr{};
  arr[0] = Effect("a.wav", 2, 3);
  Sched.InitSoundEffects(arr, 1, Out, NotMissing);
  const auto passAt = [&](uint32_t ms) {
    SetFakeTick(kStart + ms);
    Sched.CheckSoundEffects(Out);
  };
  passAt(0);
  passAt(2999);  // 2.999 s are 2 whole seconds
  EXPECT_TRUE(Log.Played.empty());
  passAt(3000);
  passAt(5999);
  passAt(7500);  // a late pass: the next period counts from here
  // Only 2.999 s after the play at 7500. Had the period been counted from 6000, the effect would
  // be due at 9000 and would play here.
  passAt(10499);
  passAt(10500);
  ASSERT_EQ(Log.Played.size(), 3u);
  EXPECT_EQ(Log.Played[0].Tick, kStart + 3000);
  EXPECT_EQ(Log.Played[1].Tick, kStart + 7500);
  EXPECT_EQ(Log.Played[2].Tick, kStart + 10500);
}

TEST_F(SoundScheduler, PeriodOfZeroPlaysAtEveryPass) {
  struct Row { const char* Name; TSoundRec Rec; };
  // The upper bound is excluded, so 0..1 can only draw 0 and behaves like 0..0.
  const Row rows[] = {{"periodic 0", Effect("a.wav", 2, 0)}, {"random 0..0", Effect("a.wav", 1, 0, 0)},
                      {"random 0..1", Effect("a.wav", 1, 0, 1)}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    SetUp();
    Log = TLog{};
    Run({r.Rec}, 32 * 9, 32);
    EXPECT_EQ(Log.Played.size(), 10u);  // the show's pass and nine frames
  }
}

TEST_F(SoundScheduler, ContinuousEffectStartsOnceAtShowInALoop) {
  // Options 7 and -1 are not known to the scheduler and never play, even with delays given.
  Run({Effect("a.wav", 0), Effect("b.wav", 7), Effect("c.wav", -1, 1, 2)}, 60 * 1000, 32);
  ASSERT_EQ(Log.Played.size(), 1u);
  EXPECT_EQ(Log.Played[0].Slot, 0);
  EXPECT_TRUE(Log.Played[0].Loop);
  EXPECT_EQ(Log.Played[0].Tick, kStart);
}

TEST_F(SoundScheduler, EachEffectPlaysTheSlotItsOwnFileWentInto) {
  // Effect 0's file is missing, so effect 1's file fills slot 0; effect 2's file cannot
  // be loaded and is disabled, yet keeps its slot number; effect 3 is in slot 2.
  Run({Effect("missing.wav", 0), Effect("b.wav", 0), Effect("bad.wav", 0), Effect("d.wav", 0)}, 100, 32);
  EXPECT_EQ(Log.Added, (std::vector<std::string>{"b.wav", "bad.wav", "d.wav"}));
  EXPECT_FALSE(Sched.Ctr(0).Enabled);
  EXPECT_FALSE(Sched.Ctr(2).Enabled);
  ASSERT_EQ(Log.Played.size(), 2u);
  EXPECT_EQ(Log.Played[0].Slot, 0);
  EXPECT_EQ(Log.Played[1].Slot, 2);
}

TEST_F(SoundScheduler, ErrorEndsThePassSilently) {
  Out.ThrowOnSlot = 0;
  TArrSound arr{};
  arr[0] = Effect("a.wav", 0);
  arr[1] = Effect("b.wav", 0);
  Sched.InitSoundEffects(arr, 2, Out, NotMissing);
  EXPECT_NO_THROW(Sched.CheckSoundEffects(Out));
  ASSERT_EQ(Log.Played.size(), 1u);  // effect 1 waits for the next pass
  Sched.CheckSoundEffects(Out);
  ASSERT_EQ(Log.Played.size(), 2u);
  // Effect 0 is not tried again although its play threw: a continuous effect counts as started
  // once it was asked for.
  EXPECT_EQ(Log.Played[1].Slot, 1);
}

TEST_F(SoundScheduler, PeriodRunningAcrossTheTickCountersWrapStillEnds) {
  // The counter wraps to 0 after 1001 ms, in the middle of the first period, so elapsed time must
  // be an unsigned difference.
  SetFakeTick(0xFFFFFFFFu - 1000);
  TArrSound arr{};
  arr[0] = Effect("a.wav", 2, 3);
  Sched.InitSoundEffects(arr, 1, Out, NotMissing);
  for (int i = 0; i < 200; ++i) {
    AdvanceFakeTick(32);
    Sched.CheckSoundEffects(Out);
  }
  // Passes come every 32 ms, so 3000 ms are first reached at 94 * 32 = 3008. The second play
  // follows at 6016, and the 200 passes end at 6400, before a third.
  ASSERT_EQ(Log.Played.size(), 2u);
  EXPECT_EQ(Log.Played[0].Tick, static_cast<uint32_t>(0xFFFFFFFFu - 1000 + 3008));
}

TEST_F(SoundScheduler, NothingPlaysWithoutInit) {
  Sched.CheckSoundEffects(Out);
  EXPECT_TRUE(Log.Played.empty());
  EXPECT_TRUE(Log.Added.empty());
}

}  // namespace
}  // namespace lumi
