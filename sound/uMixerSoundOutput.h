#pragma once
// TMixerSoundOutput: the sound output on SDL2_mixer (effects in TSoundEffect, music in
// TMusicPlayer). It opens the audio device only when a sound or the music is first asked
// for, so a run with "Sound" and "Music" off never touches the device, and it opens it on
// a thread (TMixerDevice) so the first frame never waits for it.
//
// Until the device is open the output stands in for it: AddSound numbers the slots and
// refuses a file it cannot read, every Play (looping or once, in the order asked, each at
// the volume it was asked at; a slot asked again keeps only its latest) and PlayMusic are
// kept and started when the device opens,
// Stop, StopMusic and CloseMusic drop what is kept. The device's sdOpened event, passed in through
// HandleEvent, starts them; so does any later call.
//
// One sound owner: before opening the device the output takes the sound owner's lock
// (platform/uInstanceLock). When another copy holds it, this copy stays silent for the
// rest of its run. No device (no sound server, a card that fails to open): silent too.
// Either way one line goes to stderr and everything else plays on.
//
// GUI thread only, like every TSoundOutput.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uInstanceLock.h"
#include "sound/uMixerDevice.h"
#include "sound/uMusicPlayer.h"
#include "sound/uSoundEffect.h"
#include "sound/uSoundOutput.h"

namespace lumi {

class TMixerSoundOutput final : public TSoundOutput {
public:
  // ownerLockPath: the sound owner's lock; empty takes none. open: how the device opens.
  explicit TMixerSoundOutput(std::string ownerLockPath, TMixerDevice::TOpenFn open = OpenMixer);
  ~TMixerSoundOutput() override;

  int AddSound(const std::string& fileName) override;
  void Play(int slot, bool loop) override;
  void Stop() override;
  void SetVolume(int percent) override;
  int Volume() const override { return FEffects->Volume(); }

  bool PlayMusic(const std::string& fileName) override;
  void SetMusicVolume(int percent) override;
  bool MusicOpen() const override;
  void StopMusic() override;
  void CloseMusic() override;

  bool HandleEvent(const SDL_Event& e) override;

  enum TAudio { auIdle, auOpening, auOpen, auSilent };
  // Where the device stands; takes the opener's result when it is done.
  TAudio Audio();
  // Blocks until the device is open or has failed (tests).
  TAudio WaitAudio();

private:
  void RequestAudio();
  void TakeDevice(TMixerDevice::TState state);
  void GoSilent(const std::string& why);

  std::string FOwnerLockPath;
  TMixerDevice::TOpenFn FOpen;
  TAudio FAudio = auIdle;
  TInstanceLock FOwner;
  std::unique_ptr<TMixerDevice> FDevice;
  // Silent stand-ins until the device opens, the mixer's own afterwards; declared after
  // the device so that they go before it closes the mixer.
  std::unique_ptr<TSoundEffect> FEffects;
  std::unique_ptr<TMusicPlayer> FMusic;
  // Kept while the device opens: the plays asked for, in order, with the volume each was
  // asked at, and the music file.
  struct TPendingPlay {
    int Slot, Volume;
    bool Loop;
  };
  std::vector<TPendingPlay> FPendingPlays;
  std::string FPendingMusic;
  std::vector<int> FRefused;  // slots whose AddSound threw while the device opened
};

}  // namespace lumi
