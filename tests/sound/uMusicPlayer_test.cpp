#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "sound/sound_support.h"
#include "sound/uMixerDevice.h"
#include "sound/uMusicPlayer.h"

namespace lumi {
namespace {

using namespace lumi::test;

constexpr size_t kMargin = 4096;

// Hands the sound events to the player, as the window's event loop does; answers how
// many music ends it saw.
int PumpMusicEvents(TMusicPlayer& music) {
  int ends = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SoundEventType() && e.user.code == sdMusicEnded) {
      ++ends;
      music.MediaPlayerNotify();
    }
  }
  return ends;
}

struct TMusicSession : ::testing::Test {
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST(MusicVolume, PercentOnTheMixersScale) {
  struct Row { int Volume, Mixer; };
  const Row rows[] = {{100, 128}, {50, 64}, {37, 47}, {0, 0}, {250, 128}, {-5, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Volume);
    EXPECT_EQ(MusicMixerVolume(r.Volume), r.Mixer);
  }
}

TEST_F(TMusicSession, MusicRestartsAfterItsEndAtTheSameVolume) {
  const std::string dir = SoundWorkDir("music_restart");
  WriteSineWav(dir + "/m.wav", 0.3, 0.8);
  const std::string path = dir + "/out.raw";
  int ends = 0;
  {
    UseDiskAudio(path);
    TMixerDevice device;
    device.StartOpening();
    ASSERT_EQ(device.WaitOpen(), TMixerDevice::dsOpen) << device.Error();
    TMusicPlayer music(true);
    music.SetMusicVolume(50);
    ASSERT_TRUE(music.PlayMusic(dir + "/m.wav"));
    // Three ends and restarts, then a little more of the fourth play.
    for (int i = 0; i < 3000 && ends < 3; ++i) {
      ends += PumpMusicEvents(music);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(ends, 3);
    EXPECT_TRUE(music.IsOpen());
    ASSERT_TRUE(WaitDiskFrames(path, DiskFrames(path) + kRate / 10));
  }
  const std::vector<int16_t> s = ReadDisk(path);
  const size_t first = FirstSoundFrame(s);
  ASSERT_LT(first, s.size() / 2);
  // Volume 50 halves the file's amplitude (0.8 of full scale), on the first play and on
  // the last restart alike.
  const int expected = static_cast<int>(0.8 * 32767 * 64 / 128);
  EXPECT_NEAR(Peak(s, first, first + kRate / 5), expected, 600);
  const size_t end = s.size() / 2;
  EXPECT_NEAR(Peak(s, end - kRate / 10, end), expected, 600);
  // Four plays of 0.3 s: sound lasts well past the length of one.
  EXPECT_GT(Peak(s, first + kRate * 7 / 10, first + kRate * 8 / 10), expected / 2);
}

TEST_F(TMusicSession, StoppedMusicIsNotRestarted) {
  const std::string dir = SoundWorkDir("music_stop");
  WriteSineWav(dir + "/m.wav", 2.0);
  const std::string path = dir + "/out.raw";
  size_t stopAt = 0;
  {
    UseDiskAudio(path);
    TMixerDevice device;
    device.StartOpening();
    ASSERT_EQ(device.WaitOpen(), TMixerDevice::dsOpen) << device.Error();
    TMusicPlayer music(true);
    ASSERT_TRUE(music.PlayMusic(dir + "/m.wav"));
    ASSERT_TRUE(WaitDiskSound(path));
    music.Stop();
    stopAt = DiskFrames(path);
    // The halt reports an end as well: it must not start the music again.
    for (int i = 0; i < 60; ++i) {
      PumpMusicEvents(music);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(music.IsOpen());
    ASSERT_TRUE(WaitDiskFrames(path, stopAt + kRate / 2));
    music.Close();
    EXPECT_FALSE(music.IsOpen());
  }
  const std::vector<int16_t> s = ReadDisk(path);
  EXPECT_GT(Peak(s, 0, stopAt), 10000);
  EXPECT_EQ(Peak(s, stopAt + kMargin, s.size() / 2), 0);
}

TEST_F(TMusicSession, FileThatCannotOpenGivesNoMusicAndAWarning) {
  const std::string dir = SoundWorkDir("music_bad");
  std::ofstream(dir + "/bad.mp3") << "not music at all";
  UseDiskAudio(dir + "/out.raw");
  TMixerDevice device;
  device.StartOpening();
  ASSERT_EQ(device.WaitOpen(), TMixerDevice::dsOpen) << device.Error();
  for (const char* name : {"bad.mp3", "missing.ogg"}) {
    SCOPED_TRACE(name);
    TMusicPlayer music(true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(music.PlayMusic(dir + "/" + name));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(name), std::string::npos) << err;
    EXPECT_FALSE(music.IsOpen());
  }
}

TEST(MusicPlayer, SilentPlayerKeepsItsVolumeAndPlaysNothing) {
  TMusicPlayer music(false);
  music.SetMusicVolume(37);
  EXPECT_FALSE(music.PlayMusic("/nonexistent/m.ogg"));
  EXPECT_FALSE(music.IsOpen());
  EXPECT_EQ(music.MusicVolume(), 37);
  music.MediaPlayerNotify();
}

}  // namespace
}  // namespace lumi
