#pragma once
// Helpers of the sound tests: sine-wave WAV files made in code, and SDL's disk audio
// driver, which writes the mixer's output (44.1 kHz, 16-bit stereo) into a file that the
// tests read back.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/uMixerDevice.h"
#include "sound/uSoundOutput.h"

namespace lumi::test {

// Hands every pending event of the queue to out, as the window's event loop does.
void PassQueuedEvents(TSoundOutput& out);

constexpr int kRate = 44100;  // frames a second of the mixer's output

// Sound that was mixed before a call can still reach the file after it: one mixer
// buffer, and what the file's own buffering holds back.
constexpr size_t kMargin = 4096;

// SDL's event subsystem for each test of the fixture, for the sound events.
class TSdlEventsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

// A folder of its own for one test, emptied first.
std::string SoundWorkDir(const std::string& name);

// A mono 16-bit WAV of a sine at 44.1 kHz: amplitude 0..1 of full scale.
void WriteSineWav(const std::string& path, double seconds, double amplitude = 0.5, double freq = 440.0);

// Points SDL's audio at the disk driver and its output at path (removed first). Takes
// effect for the next open of the audio device.
void UseDiskAudio(const std::string& path);
// The mixer opened on the disk driver, writing into dir/name; Open tells whether it opened
// (Device.Error() why not).
struct TDiskSession {
  TDiskSession(const std::string& dir, const std::string& name);
  std::string Path;
  TMixerDevice Device;
  bool Open = false;
};
// Frames (stereo sample pairs) in the file so far; 0 when there is none.
size_t DiskFrames(const std::string& path);
// Polls (up to a generous limit) until the file holds at least frames frames.
bool WaitDiskFrames(const std::string& path, size_t frames);
// Polls until some sample of the file is not zero.
bool WaitDiskSound(const std::string& path);
// The file's samples, left and right interleaved.
std::vector<int16_t> ReadDisk(const std::string& path);

// Over frames [from, to) of interleaved stereo samples (clipped to what there is).
double Rms(const std::vector<int16_t>& s, size_t from, size_t to);
int Peak(const std::vector<int16_t>& s, size_t from, size_t to);
// The first frame that is not silent; s.size() / 2 when all are.
size_t FirstSoundFrame(const std::vector<int16_t>& s);
// 20 log10 of a ratio of amplitudes.
double Decibel(double louder, double softer);

}  // namespace lumi::test
