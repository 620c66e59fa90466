/*
 * Plays effects into a raw output file instead of a loudspeaker and checks the samples that arrive
 * there. A typical test writes a sine WAV, opens a TDiskSession, drives a TSoundEffect and waits
 * for the output file to grow, noting frame counts as marks. The file is read back after the inner
 * block has ended the session, and peaks or RMS levels are measured between the marks. Waiting for
 * frames written, not for wall-clock time, ties the marks to the output itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/uErrors.h"
#include "sound/sound_support.h"
#include "sound/uMixerDevice.h"
#include "sound/uSoundEffect.h"

namespace lumi {
namespace {

using namespace lumi::test;

// The scale is linear in decibels, 40 hundredths for each volume step below 100. Volume 80 gives
// -800, which is -8 dB, and 128 * 10^(-8/20) = 50.96 rounds to 51. Volume 0 gives -40 dB and 1.28,
// so the gain is 1 and not silence.
TEST(SoundEffectVolume, HundredthsOfADecibelAndTheirChannelGain) {
  struct Row { int Volume, CentiBel, Channel; };
  const Row rows[] = {
      {100, 0, 128}, {80, -800, 51}, {50, -2000, 13}, {0, -4000, 1},
      {150, 0, 128}, {-20, -4000, 1},  // a damaged header's values are clamped
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Volume);
    EXPECT_EQ(EffectVolumeCentiBel(r.Volume), r.CentiBel);
    EXPECT_EQ(EffectChannelVolume(r.Volume), r.Channel);
  }
}

// Adding the same file again takes a new slot, so one WAV is enough to fill all eight. Reset
// starts the numbering at 0 again.
TEST(SoundEffect, NumbersItsSlotsAndTakesAtMostEight) {
  const std::string dir = SoundWorkDir("effect_slots");
  WriteSineWav(dir + "/a.wav", 0.1);
  TDiskSession s(dir, "out.raw");
  ASSERT_TRUE(s.Open) << s.Device.Error();
  TSoundEffect fx;
  EXPECT_EQ(fx.Volume(), 80);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fx.AddSound(dir + "/a.wav"), i);
  EXPECT_THROW(fx.AddSound(dir + "/a.wav"), ELumiError);
  fx.Reset();
  EXPECT_EQ(fx.AddSound(dir + "/a.wav"), 0);
}

TEST(SoundEffect, PlayedEffectIsHeardAndStopSilencesIt) {
  const std::string dir = SoundWorkDir("effect_stop");
  WriteSineWav(dir + "/a.wav", 1.0);
  size_t stopAt = 0;
  std::string path;
  {
    TDiskSession s(dir, "out.raw");
    path = s.Path;
    ASSERT_TRUE(s.Open) << s.Device.Error();
    // Declared after the session and so destroyed before it: the effect must not outlive the
    // device it plays on.
    TSoundEffect fx;
    fx.AddSound(dir + "/a.wav");
    fx.SetVolume(100);
    fx.Play(0, true);
    ASSERT_TRUE(WaitDiskSound(s.Path));
    fx.Stop();
    stopAt = DiskFrames(s.Path);
    ASSERT_TRUE(WaitDiskFrames(s.Path, stopAt + kRate / 2));
  }
  const std::vector<int16_t> s = ReadDisk(path);
  EXPECT_GT(Peak(s, 0, stopAt), 15000);  // amplitude 0.5 at full level
  // The margin skips sound that was still on its way to the file when Stop returned. Two samples
  // make a frame, so size() / 2 is the end counted in frames.
  EXPECT_EQ(Peak(s, stopAt + kMargin, s.size() / 2), 0);
}

// The level of a looping sine at one volume, from its own session.
double LoopLevel(const std::string& dir, int volume) {
  const std::string path = dir + "/vol" + std::to_string(volume) + ".raw";
  {
    TDiskSession s(dir, "vol" + std::to_string(volume) + ".raw");
    // ASSERT_ macros need a function returning void, so a failure is answered as -1, which the
    // caller's ASSERT_GT against 0 catches.
    if (!s.Open) return -1;
    TSoundEffect fx;
    fx.AddSound(dir + "/a.wav");
    fx.SetVolume(volume);
    fx.Play(0, true);
    if (!WaitDiskSound(path)) return -1;
    if (!WaitDiskFrames(path, DiskFrames(path) + kRate / 2)) return -1;
  }
  const std::vector<int16_t> s = ReadDisk(path);
  const size_t first = FirstSoundFrame(s);
  return Rms(s, first + kMargin, first + kRate / 2);
}

TEST(SoundEffect, VolumeHundredIsFortyDecibelsAboveVolumeZero) {
  const std::string dir = SoundWorkDir("effect_volume");
  WriteSineWav(dir + "/a.wav", 1.0);
  const double loud = LoopLevel(dir, 100), soft = LoopLevel(dir, 0);
  ASSERT_GT(loud, 0);
  ASSERT_GT(soft, 0);
  EXPECT_NEAR(loud, 0.5 * 32767 / std::sqrt(2.0), 300);  // full level: the file's own
  // Volume 0 has a channel gain of 1 in 128, about 42 dB down because 1.28 was rounded; the
  // tolerance of 3 covers that.
  EXPECT_NEAR(Decibel(loud, soft), 40.0, 3.0);
}

TEST(SoundEffect, VolumeAppliesFromTheNextPlay) {
  const std::string dir = SoundWorkDir("effect_next_play");
  WriteSineWav(dir + "/a.wav", 2.0);
  size_t changed = 0, replayed = 0;
  std::string path;
  {
    TDiskSession s(dir, "out.raw");
    path = s.Path;
    ASSERT_TRUE(s.Open) << s.Device.Error();
    TSoundEffect fx;
    fx.AddSound(dir + "/a.wav");
    fx.SetVolume(100);
    fx.Play(0, true);
    ASSERT_TRUE(WaitDiskSound(s.Path));
    // The running loop must keep its old level: the stretch from changed to replayed is still
    // expected to be loud, and the second Play is what picks up volume 0.
    fx.SetVolume(0);
    changed = DiskFrames(s.Path);
    ASSERT_TRUE(WaitDiskFrames(s.Path, changed + kRate / 4));
    fx.Play(0, true);
    replayed = DiskFrames(s.Path);
    ASSERT_TRUE(WaitDiskFrames(s.Path, replayed + kRate / 4));
  }
  const std::vector<int16_t> s = ReadDisk(path);
  const double before = Rms(s, changed + kMargin, replayed);
  const double after = Rms(s, replayed + kMargin, s.size() / 2);
  EXPECT_GT(before, 10000);
  EXPECT_NEAR(Decibel(before, after), 40.0, 3.0);
}

TEST(SoundEffect, SlotBeyondTheAddedSoundsStaysSilent) {
  const std::string dir = SoundWorkDir("effect_slot3");
  for (const char* n : {"a", "b", "c"}) WriteSineWav(dir + "/" + n + ".wav", 1.0);
  size_t mark = 0;
  std::string path;
  {
    TDiskSession s(dir, "out.raw");
    path = s.Path;
    ASSERT_TRUE(s.Open) << s.Device.Error();
    TSoundEffect fx;
    for (const char* n : {"a", "b", "c"}) fx.AddSound(dir + "/" + n + ".wav");
    fx.Play(3, true);
    fx.Play(-1, true);
    // Slot 2 starts only once the file has reached this mark, so a sound before it could come only
    // from the two slots that do not exist.
    mark = DiskFrames(s.Path) + kRate / 3;
    ASSERT_TRUE(WaitDiskFrames(s.Path, mark));
    fx.Play(2, true);  // the device does play: slot 2 is heard
    ASSERT_TRUE(WaitDiskSound(s.Path));
  }
  const std::vector<int16_t> s = ReadDisk(path);
  EXPECT_EQ(Peak(s, 0, mark), 0);
  EXPECT_GT(Peak(s, mark, s.size() / 2), 5000);
}

TEST(SoundEffect, LoopingSlotSoundsPastItsLengthAndAOnceSlotDoesNot) {
  struct Row { bool Loop; bool HeardLate; };
  const Row rows[] = {{true, true}, {false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Loop ? "loop" : "once");
    const std::string dir = SoundWorkDir(r.Loop ? "effect_loop" : "effect_once");
    WriteSineWav(dir + "/short.wav", 0.1);
    size_t played = 0;
    std::string path;
    {
      TDiskSession s(dir, "out.raw");
      path = s.Path;
      ASSERT_TRUE(s.Open) << s.Device.Error();
      TSoundEffect fx;
      fx.AddSound(dir + "/short.wav");
      fx.Play(0, r.Loop);
      played = DiskFrames(s.Path);
      ASSERT_TRUE(WaitDiskFrames(s.Path, played + kRate * 6 / 10));
    }
    const std::vector<int16_t> s = ReadDisk(path);
    // At volume 80 the peak is about 0.5 * 32767 * 51 / 128 = 6528, hence the limit of 5000.
    EXPECT_GT(Peak(s, played, played + kRate / 3), 5000);  // volume 80
    // The 0.1 s file is over well before 0.4 s, even with some output delay, and the wait of 0.6 s
    // leaves about 0.2 s to measure.
    const int late = Peak(s, played + kRate * 4 / 10, s.size() / 2);
    if (r.HeardLate) EXPECT_GT(late, 5000);
    else EXPECT_EQ(late, 0);
  }
}

TEST(SoundEffect, FileThatCannotLoadThrowsAndKeepsItsSlotNumber) {
  const std::string dir = SoundWorkDir("effect_bad_file");
  std::ofstream(dir + "/bad.wav") << "not a sound";
  WriteSineWav(dir + "/good.wav", 1.0);
  size_t mark = 0;
  std::string path;
  {
    TDiskSession s(dir, "out.raw");
    path = s.Path;
    ASSERT_TRUE(s.Open) << s.Device.Error();
    TSoundEffect fx;
    EXPECT_THROW(fx.AddSound(dir + "/bad.wav"), ELumiError);
    EXPECT_THROW(fx.AddSound(dir + "/none.wav"), ELumiError);
    // The two failed files used up numbers 0 and 1. Play(0) below therefore addresses a failed
    // slot, which must stay silent without throwing.
    EXPECT_EQ(fx.AddSound(dir + "/good.wav"), 2);
    fx.Play(0, true);
    mark = DiskFrames(s.Path) + kRate / 4;
    ASSERT_TRUE(WaitDiskFrames(s.Path, mark));
    fx.Play(2, true);
    ASSERT_TRUE(WaitDiskSound(s.Path));
  }
  const std::vector<int16_t> s = ReadDisk(path);
  EXPECT_EQ(Peak(s, 0, mark), 0);
  EXPECT_GT(Peak(s, mark, s.size() / 2), 5000);
}

}  // namespace
}  // namespace lumi
