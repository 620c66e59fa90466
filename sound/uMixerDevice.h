#pragma once
// TMixerDevice: SDL's audio output and the mixer with its eight channels, opened off the
// GUI thread. Opening can take long (a sound server that answers slowly, ALSA probing its
// cards) and the first frame must not wait for it, so StartOpening returns at once and a
// thread of its own does the work. When the thread is done it posts a SoundEventType()
// event with the code sdOpened; the GUI thread then calls Poll() to take the result.
// No mixer call may be made before Poll (or WaitOpen) has answered dsOpen.
//
// Threads: every member is called on the GUI thread. The opener thread runs only the open
// function and writes only the result, which the GUI thread reads after joining it.
// Destroying the device waits for an open under way, then closes the mixer.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace lumi {

// The eight effect slots are the mixer channels 0..7.
constexpr int kMixerChannels = 8;

// The SDL event type of the sound output's own events (registered once per process).
uint32_t SoundEventType();
// sdRetryOwner: a copy waiting for the sound owner's lock tries again (once a second).
enum TSoundEventCode : int32_t { sdOpened = 1, sdMusicEnded = 2, sdRetryOwner = 3 };

// Starts SDL's audio and opens the mixer: 44.1 kHz, 16-bit stereo, SDL converting to
// whatever the device wants. False with a reason when there is no device.
bool OpenMixer(std::string& error);
// Closes what OpenMixer opened.
void CloseMixer();

class TMixerDevice {
public:
  using TOpenFn = std::function<bool(std::string& error)>;
  explicit TMixerDevice(TOpenFn open = OpenMixer);
  ~TMixerDevice();
  TMixerDevice(const TMixerDevice&) = delete;
  TMixerDevice& operator=(const TMixerDevice&) = delete;

  enum TState { dsClosed, dsOpening, dsOpen, dsFailed };
  // Once: starts the opener thread (later calls do nothing).
  void StartOpening();
  // Takes the opener's result when it is done; dsOpening while it still works.
  TState Poll();
  // Blocks until the opener is done.
  TState WaitOpen();
  TState State() const { return FState; }
  // Why the open failed (dsFailed).
  const std::string& Error() const { return FError; }

private:
  void Finish();

  TOpenFn FOpen;
  TState FState = dsClosed;
  std::thread FThread;
  std::atomic<bool> FDone{false};
  bool FResult = false;   // written by the opener, read after the join
  std::string FError;     // likewise
};

}  // namespace lumi
