#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "core/uErrors.h"
#include "sound/sound_support.h"
#include "sound/uMixerSoundOutput.h"

namespace lumi {
namespace {

using namespace lumi::test;

struct MixerSoundOutput : TSdlEventsTest {

  // The window's event loop: every event goes to the output. Polls until cond holds.
  template <class F>
  bool PumpUntil(TSoundOutput& out, F cond) {
    for (int i = 0; i < 3000; ++i) {
      PassQueuedEvents(out);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST_F(MixerSoundOutput, NoAudioDevicePlaysOnSilentlyWithOneLine) {
  const std::string dir = SoundWorkDir("output_no_device");
  WriteSineWav(dir + "/a.wav", 0.2);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TMixerSoundOutput out("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(out.AddSound(dir + "/a.wav"), 0);
  out.PlayMusic(dir + "/a.wav");
  // The silent output took over: slots go on numbering, the volume kept.
  out.SetVolume(30);
  EXPECT_EQ(out.WaitAudio(), TMixerSoundOutput::auNoDevice);
  EXPECT_EQ(out.AddSound(dir + "/a.wav"), 1);
  EXPECT_EQ(out.Volume(), 30);
  out.Play(0, true);
  out.Play(1, false);
  EXPECT_FALSE(out.MusicOpen());
  EXPECT_FALSE(out.PlayMusic(dir + "/a.wav"));
  out.Stop();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("no sound"), std::string::npos) << err;
}

// The same through ALSA on a machine without a sound card: ALSA's own lines ("ALSA lib
// confmisc.c:855:(parse_card) cannot find card '0'" and more) stay out of stderr.
TEST_F(MixerSoundOutput, NoAlsaCardGivesOurOneLineOnly) {
  const std::string dir = SoundWorkDir("output_no_alsa_card");
  WriteSineWav(dir + "/a.wav", 0.2);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  // Nothing else may decide which card ALSA looks for.
  unsetenv("ALSA_CONFIG_PATH");
  TMixerSoundOutput out("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(out.AddSound(dir + "/a.wav"), 0);
  const auto state = out.WaitAudio();
  out.Stop();
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("SDL_AUDIODRIVER");
  if (state != TMixerSoundOutput::auNoDevice) GTEST_SKIP() << "this machine has a sound card ALSA opens";
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("no sound"), std::string::npos) << err;
}

TEST_F(MixerSoundOutput, NothingAskedForLeavesTheDeviceAndTheOwnerLockAlone) {
  const std::string dir = SoundWorkDir("output_idle");
  const std::string lock = dir + "/owner";
  TMixerSoundOutput out(lock);
  out.SetVolume(30);
  out.SetMusicVolume(40);
  out.Stop();
  out.StopMusic();
  out.CloseMusic();
  out.Play(0, true);
  EXPECT_EQ(out.Audio(), TMixerSoundOutput::auIdle);
  EXPECT_EQ(out.Volume(), 30);
  TInstanceLock other;
  EXPECT_EQ(other.Acquire(lock), TInstanceLock::lrAcquired);
}

TEST_F(MixerSoundOutput, CallsDoNotWaitForTheDeviceAndWhatTheyAskStartsWhenItOpens) {
  const std::string dir = SoundWorkDir("output_async");
  WriteSineWav(dir + "/a.wav", 0.3);
  WriteSineWav(dir + "/m.wav", 2.0, 0.5, 660);
  const std::string path = dir + "/out.raw";
  UseDiskAudio(path);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> watchdogFired{false};
  // Lets the opener go after a long while should the calls below wait for it.
  std::thread watchdog([&] {
    if (released.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      watchdogFired = true;
      release.set_value();
    }
  });
  {
    TMixerSoundOutput out("", [released](std::string& error) {
      released.wait();
      return OpenMixer(error);
    });
    out.SetVolume(100);
    EXPECT_EQ(out.AddSound(dir + "/a.wav"), 0);
    EXPECT_THROW(out.AddSound(dir + "/unreadable.wav"), ELumiError);
    EXPECT_EQ(out.AddSound(dir + "/a.wav"), 2);  // the failed file kept its number
    out.Play(0, true);
    out.Play(2, false);  // once, before there is a device: played when it opens
    EXPECT_TRUE(out.PlayMusic(dir + "/m.wav"));
    EXPECT_TRUE(out.MusicOpen());
    EXPECT_EQ(out.Audio(), TMixerSoundOutput::auOpening);
    EXPECT_FALSE(watchdogFired.load());
    if (!watchdogFired) release.set_value();

    ASSERT_TRUE(PumpUntil(out, [&] { return out.Audio() == TMixerSoundOutput::auOpen; }));
    EXPECT_TRUE(out.MusicOpen());
    ASSERT_TRUE(WaitDiskSound(path));
    ASSERT_TRUE(WaitDiskFrames(path, DiskFrames(path) + kRate / 2));
    out.StopMusic();
    out.CloseMusic();
    out.Stop();
  }
  watchdog.join();
  const std::vector<int16_t> s = ReadDisk(path);
  const size_t first = FirstSoundFrame(s);
  // The looping effect (0.3 s) and the music both sound half a second on.
  EXPECT_GT(Rms(s, first + kRate / 2 - kRate / 10, first + kRate / 2), 8000);
}

TEST_F(MixerSoundOutput, SoundsPlayedOnceWhileTheDeviceOpensAreHeardWhenItOpens) {
  // The scheduler starts its effects at show, when the device is still opening: a sound
  // asked to play once then sounds once the device is open, for its own length; one
  // dropped by a Stop meanwhile stays silent.
  const std::string dir = SoundWorkDir("output_once_early");
  WriteSineWav(dir + "/once.wav", 0.3, 0.5);
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped before the device opened" : "played once the device opened");
    const std::string path = dir + (stopped ? "/stopped.raw" : "/played.raw");
    UseDiskAudio(path);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
      TMixerSoundOutput out("", [released](std::string& error) {
        released.wait();
        return OpenMixer(error);
      });
      out.SetVolume(100);
      ASSERT_EQ(out.AddSound(dir + "/once.wav"), 0);
      out.Play(0, false);
      EXPECT_EQ(out.Audio(), TMixerSoundOutput::auOpening);
      if (stopped) out.Stop();
      release.set_value();
      ASSERT_TRUE(PumpUntil(out, [&] { return out.Audio() == TMixerSoundOutput::auOpen; }));
      ASSERT_TRUE(WaitDiskFrames(path, DiskFrames(path) + kRate));  // a second of output
      out.Stop();
    }
    const std::vector<int16_t> s = ReadDisk(path);
    const size_t first = FirstSoundFrame(s);
    if (stopped) {
      EXPECT_EQ(first, s.size() / 2);
      continue;
    }
    ASSERT_LT(first, s.size() / 2);
    EXPECT_GT(Rms(s, first, first + kRate / 4), 8000);          // the sine, at full volume
    EXPECT_LT(Rms(s, first + kRate / 2, first + kRate * 3 / 4), 100);  // once, not looping
  }
}

// One copy owns the sound; one that was refused stays ready to take it: it keeps what it
// was asked (a looping effect, the music) and takes the sound within about a second once
// the owner ends (xscreensaver restarting a copy, a copy still closing).
TEST_F(MixerSoundOutput, OnlyOneCopyOwnsTheSoundAndARefusedOneTakesItWhenTheOwnerEnds) {
  const std::string dir = SoundWorkDir("output_owner");
  WriteSineWav(dir + "/a.wav", 0.3);
  const std::string lock = dir + "/owner";
  auto first = std::make_unique<TMixerSoundOutput>(lock);
  UseDiskAudio(dir + "/first.raw");
  first->AddSound(dir + "/a.wav");
  ASSERT_EQ(first->WaitAudio(), TMixerSoundOutput::auOpen);

  UseDiskAudio(dir + "/second.raw");
  TMixerSoundOutput second(lock);
  testing::internal::CaptureStderr();
  second.SetVolume(100);
  EXPECT_EQ(second.AddSound(dir + "/a.wav"), 0);
  second.Play(0, true);
  EXPECT_TRUE(second.PlayMusic(dir + "/a.wav"));  // kept for when it owns the sound
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(second.Audio(), TMixerSoundOutput::auWaiting);
  EXPECT_EQ(Lines(err), 1) << err;
  // While the owner plays, asking again changes nothing.
  for (int i = 0; i < 3; ++i) {
    SDL_Delay(400);
    PassQueuedEvents(second);
  }
  EXPECT_EQ(second.Audio(), TMixerSoundOutput::auWaiting);
  EXPECT_FALSE(std::filesystem::exists(dir + "/second.raw"));

  // The owner ends: the waiting copy takes the sound and plays what it kept.
  first.reset();
  ASSERT_TRUE(PumpUntil(second, [&] { return second.Audio() == TMixerSoundOutput::auOpen; }));
  EXPECT_TRUE(second.MusicOpen());
  ASSERT_TRUE(WaitDiskSound(dir + "/second.raw"));

  // And now it is the owner a later copy waits for.
  TMixerSoundOutput third(lock);
  third.AddSound(dir + "/a.wav");
  EXPECT_EQ(third.Audio(), TMixerSoundOutput::auWaiting);
  second.StopMusic();
  second.CloseMusic();
  second.Stop();
}

TEST(SilentSoundOutput, NumbersItsSlotsTakesAtMostEightKeepsVolumesAndPlaysNothing) {
  for (const bool takenOver : {false, true}) {
    SCOPED_TRACE(takenOver ? "taking over three slots" : "fresh");
    TSilentSoundOutput out = takenOver ? TSilentSoundOutput(3, 30, 40) : TSilentSoundOutput();
    EXPECT_EQ(out.Volume(), takenOver ? 30 : 80);
    EXPECT_EQ(out.MusicVolume(), takenOver ? 40 : 100);
    for (int i = takenOver ? 3 : 0; i < 8; ++i) EXPECT_EQ(out.AddSound(std::string(1, char('a' + i)) + ".wav"), i);
    EXPECT_THROW(out.AddSound("ninth.wav"), ELumiError);
    out.Play(0, true);
    out.Stop();
    out.SetMusicVolume(37);
    EXPECT_FALSE(out.PlayMusic("/nonexistent/m.ogg"));
    EXPECT_FALSE(out.MusicOpen());
    EXPECT_EQ(out.MusicVolume(), 37);
    EXPECT_FALSE(out.HandleEvent({1, 2}));
  }
}

TEST(SoundOutputFactory, ThePreviewGetsTheSilentOutput) {
  EXPECT_NE(dynamic_cast<TSilentSoundOutput*>(CreateSoundOutput(TSoundUse::suPreview).get()), nullptr);
  EXPECT_NE(dynamic_cast<TMixerSoundOutput*>(CreateSoundOutput(TSoundUse::suPlay).get()), nullptr);
}

}  // namespace
}  // namespace lumi
