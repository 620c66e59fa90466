/*
 * Makes known sine input for the mixer and measures what comes out of it. A test writes a WAV,
 * points SDL at a raw output file, lets the device play, waits on the growing file, then reads it
 * into samples for the level and silence checks. The process's environment and that file are the
 * only state shared between the steps, so UseDiskAudio has to run before the device opens.
 * Positions are in frames of 4 bytes, two samples each, hence the doubling of indices throughout.
 */
#include "sound/sound_support.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL.h>

namespace lumi::test {

void TSdlEventsTest::SetUp() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
void TSdlEventsTest::TearDown() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

// A failed open does not throw; it leaves Open false, so a test has to check it before playing.
TDiskSession::TDiskSession(const std::string& dir, const std::string& name) : Path(dir + "/" + name) {
  UseDiskAudio(Path);
  Device.StartOpening();
  Open = Device.WaitOpen() == TMixerDevice::dsOpen;
}

void PassQueuedEvents(TSoundOutput& out) {
  // Only event types from SDL_USEREVENT up carry a user code; for others those bytes of the union
  // mean something else, so 0 is passed.
  SDL_Event e;
  while (SDL_PollEvent(&e)) out.HandleEvent({e.type, e.type >= SDL_USEREVENT ? e.user.code : 0});
}

std::string SoundWorkDir(const std::string& name) {
  const std::string dir = std::string(LUMI_BINARY_DIR) + "/test_work/sound/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Low byte first whatever the host's byte order, as WAV requires: 44100 (0xAC44) is written as 44
// AC 00 00.
static void Put32(std::ofstream& f, uint32_t v) {
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  f.write(b, 4);
}
static void Put16(std::ofstream& f, uint16_t v) {
  const char b[2] = {char(v), char(v >> 8)};
  f.write(b, 2);
}

void WriteSineWav(const std::string& path, double seconds, double amplitude, double freq) {
  const uint32_t n = static_cast<uint32_t>(seconds * kRate);
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4);
  // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
  // header, then 2 per frame.
  Put32(f, 36 + n * 2);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);           // format block size
  Put16(f, 1);            // PCM
  Put16(f, 1);            // mono
  Put32(f, kRate);        // frames a second
  Put32(f, kRate * 2);    // bytes a second
  Put16(f, 2);            // bytes a frame
  Put16(f, 16);           // bits a sample
  f.write("data", 4);
  Put32(f, n * 2);
  for (uint32_t i = 0; i < n; ++i)
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(
                 std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * freq * i / kRate)))));
}

void UseDiskAudio(const std::string& path) {
  // Frames left from an earlier run would satisfy the waits at once.
  std::remove(path.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

size_t DiskFrames(const std::string& path) {
  struct stat st {};
  // A file not yet created counts as empty, so a wait may begin before the driver makes it.
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<size_t>(st.st_size) / 4;
}

template <class F>
static bool PollUntil(F done) {
  // Generous: the disk driver writes in real time and the machine may be busy.
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool WaitDiskFrames(const std::string& path, size_t frames) {
  return PollUntil([&] { return DiskFrames(path) >= frames; });
}

bool WaitDiskSound(const std::string& path) {
  return PollUntil([&] {
    const std::vector<int16_t> s = ReadDisk(path);
    // A silent or empty file yields its own frame count here, so the strict comparison keeps
    // polling.
    return FirstSoundFrame(s) < s.size() / 2;
  });
}

std::vector<int16_t> ReadDisk(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Drops an incomplete last frame of a file still being written: 10 bytes give 4 samples.
  std::vector<int16_t> s(bytes.size() / 4 * 2);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return s;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  to = std::min(to, s.size() / 2);
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from * 2; i < to * 2; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double((to - from) * 2));
}

int Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  to = std::min(to, s.size() / 2);
  int peak = 0;
  // Widened to int first, so -32768 gives 32768.
  for (size_t i = from * 2; i < to * 2; ++i) peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

size_t FirstSoundFrame(const std::vector<int16_t>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) return i / 2;
  return s.size() / 2;
}

double Decibel(double louder, double softer) { return 20.0 * std::log10(louder / softer); }

}  // namespace lumi::test
