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

struct TMusicSession : TSdlEventsTest {};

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
    TDiskSession session(dir, "out.raw");
    ASSERT_TRUE(session.Open) << session.Device.Error();
    TMusicPlayer music;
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
    TDiskSession session(dir, "out.raw");
    ASSERT_TRUE(session.Open) << session.Device.Error();
    TMusicPlayer music;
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
  TDiskSession session(dir, "out.raw");
  ASSERT_TRUE(session.Open) << session.Device.Error();
  for (const char* name : {"bad.mp3", "missing.ogg"}) {
    SCOPED_TRACE(name);
    TMusicPlayer music;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(music.PlayMusic(dir + "/" + name));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(name), std::string::npos) << err;
    EXPECT_FALSE(music.IsOpen());
  }
}

// The head of a music file declaring `rate` Hz, in the formats whose rate is read.
std::string LE(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i < 8 ? v >> (8 * i) : 0);
  return s;
}
std::string BE(uint64_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}
std::string MusicHead(const std::string& form, uint32_t rate) {
  const std::string data(10000, '\x10');
  if (form == "wav")
    return "RIFF" + LE(36 + data.size(), 4) + "WAVE" + "fmt " + LE(16, 4) + LE(1, 2) + LE(1, 2) + LE(rate, 4) +
           LE(rate * 2, 4) + LE(2, 2) + LE(16, 2) + "data" + LE(data.size(), 4) + data;
  if (form == "aiff") {
    // The rate as an 80-bit extended float: exponent, then the mantissa with its top bit set.
    int shift = 0;
    while ((uint64_t{rate} << shift) < (uint64_t{1} << 63)) ++shift;
    const std::string ext = BE(16383 + 63 - shift, 2) + BE(uint64_t{rate} << shift, 8);
    const std::string comm = "COMM" + BE(18, 4) + BE(1, 2) + BE(5000, 4) + BE(16, 2) + ext;
    return "FORM" + BE(4 + comm.size() + 16 + data.size(), 4) + "AIFF" + comm + "SSND" + BE(8 + data.size(), 4) +
           BE(0, 8) + data;
  }
  if (form == "ogg") {
    const std::string id = "\x01vorbis" + LE(0, 4) + std::string(1, '\x01') + LE(rate, 4) + LE(0, 12) + "\xb8\x01";
    return "OggS" + std::string(1, '\0') + std::string(1, '\x02') + LE(0, 8) + LE(1, 4) + LE(0, 4) + LE(0, 4) +
           std::string(1, '\x01') + std::string(1, static_cast<char>(id.size())) + id + data;
  }
  // FLAC: STREAMINFO, the last metadata block; the rate in the 20 bits after 10 bytes.
  const std::string info = BE(4096, 2) + BE(4096, 2) + BE(0, 3) + BE(0, 3) +
                           BE((uint64_t{rate} << 44) | (uint64_t{0} << 41) | (uint64_t{15} << 36), 8) +
                           std::string(16, '\0');
  return "fLaC" + std::string(1, '\x80') + BE(34, 3) + info + data;
}

// A WAV declared at 1 Hz asks the mixer for 44100 output samples per stored one: seconds
// of work and gigabytes under its lock, which the music's halt then waits for. Such rates
// are refused before the mixer sees the file.
TEST(MusicFileFault, RatesTheMixerCannotConvertSanelyAreRefused) {
  const std::string dir = SoundWorkDir("music_rates");
  struct TRow {
    uint32_t Rate;
    bool Refused;
  };
  const TRow rows[] = {{1, true}, {3999, true}, {4000, false}, {44100, false}, {384000, false}, {400000, true}};
  for (const char* form : {"wav", "aiff", "ogg", "flac"})
    for (const TRow& r : rows) {
      SCOPED_TRACE(std::string(form) + " at " + std::to_string(r.Rate));
      const std::string path = dir + "/m." + form;
      std::ofstream(path, std::ios::binary) << MusicHead(form, r.Rate);
      const std::string why = MusicFileFault(path);
      EXPECT_EQ(!why.empty(), r.Refused) << why;
      if (r.Refused) {
        EXPECT_NE(why.find(std::to_string(r.Rate) + " Hz"), std::string::npos) << why;
      }
    }
  // Not music this check reads, or nothing at all: left to the mixer.
  std::ofstream(dir + "/x.mid", std::ios::binary) << "MThd";
  EXPECT_EQ(MusicFileFault(dir + "/x.mid"), "");
  EXPECT_EQ(MusicFileFault(dir + "/missing.wav"), "");
}

TEST_F(TMusicSession, MusicAtOneHertzIsRefusedWithAWarning) {
  const std::string dir = SoundWorkDir("music_1hz");
  std::ofstream(dir + "/slow.wav", std::ios::binary) << MusicHead("wav", 1);
  TDiskSession session(dir, "out.raw");
  ASSERT_TRUE(session.Open) << session.Device.Error();
  TMusicPlayer music;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(music.PlayMusic(dir + "/slow.wav"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("slow.wav: no music: its sample rate 1 Hz"), std::string::npos) << err;
  EXPECT_FALSE(music.IsOpen());
  // No file at all (the run could not extract it, and said so): silent.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(music.PlayMusic(""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace lumi
