#pragma once
// TMixerSoundOutput: the sound output on SDL2_mixer (effects in TSoundEffect, music in
// TMusicPlayer). It opens the audio device only when a sound or the music is first asked
// for, so a run with "Sound" and "Music" off never touches the device, and it opens it on
// a thread (TMixerDevice) so the first frame never waits for it.
//
// Until the device is open the output stands in for it: AddSound numbers the slots and
// refuses a file it cannot read, every Play (looping or once, in the order asked, each at
// the volume it was asked at; a slot asked again keeps only its latest) and PlayMusic are
// kept and started when the device opens, Stop, StopMusic and CloseMusic drop what is
// kept. The device's sdOpened event, passed in through HandleEvent, starts them; so does
// any later call.
//
// One sound owner: before opening the device the output takes the sound owner's lock
// (platform/uInstanceLock). When another copy holds it, this copy waits silently and
// asks again once a second (an SDL timer posts sdRetryOwner, which HandleEvent takes;
// any later call also asks when a second has passed), keeping what it was asked as it
// does while the device opens, save the sounds asked to play once (they would come late):
// so when the owner ends (xscreensaver restarting a copy, a copy still closing), one copy
// makes sound again. No device (no sound server, a card that fails to open): the output
// hands over to the silent output (TSilentSoundOutput) for the rest of the run, and the
// lock goes to another copy. Either way one line goes to stderr and everything else plays
// on.
//
// GUI thread only, like every TSoundOutput.
#include <cstdint>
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
  int Volume() const override;

  bool PlayMusic(const std::string& fileName) override;
  void SetMusicVolume(int percent) override;
  bool MusicOpen() const override;
  void StopMusic() override;
  void CloseMusic() override;

  bool HandleEvent(const TQueuedEvent& e) override;

  // auWaiting: another copy owns the sound; this one asks again once a second.
  // auNoDevice: the device failed; every call goes to the silent output.
  enum TAudio { auIdle, auWaiting, auOpening, auOpen, auNoDevice };
  // Where the device stands; takes the opener's result when it is done.
  TAudio Audio();
  // Blocks until the device is open or has failed (tests).
  TAudio WaitAudio();

  // Asks for the sound owner's lock again now (auWaiting only), as the timer does.
  void RetryOwner();

private:
  void RequestAudio();
  bool TakeOwner();  // the lock, or none needed; false when another copy holds it
  void OpenDevice();
  void StopRetryTimer();
  void TakeDevice(TMixerDevice::TState state);
  void HandOverToSilence(const std::string& why);

  std::string FOwnerLockPath;
  TMixerDevice::TOpenFn FOpen;
  TAudio FAudio = auIdle;
  TInstanceLock FOwner;
  int FRetryTimer = 0;   // SDL timer id while waiting for the owner's lock
  int64_t FLastTry = 0;  // steady clock, ms: when the lock was last asked for
  std::unique_ptr<TMixerDevice> FDevice;
  // The mixer's players once the device is open; declared after the device so that they
  // go before it closes the mixer.
  std::unique_ptr<TSoundEffect> FEffects;
  std::unique_ptr<TMusicPlayer> FMusic;
  // Once the device failed: where every call goes.
  std::unique_ptr<TSilentSoundOutput> FSilent;
  // Kept until the device opens: the files of the slots, the volumes, the plays asked for
  // (in order, with the volume each was asked at) and the music file.
  std::vector<std::string> FSounds;
  int FVolume = 80;
  int FMusicVolume = 100;
  struct TPendingPlay {
    int Slot, Volume;
    bool Loop;
  };
  std::vector<TPendingPlay> FPendingPlays;
  std::string FPendingMusic;
  std::vector<int> FRefused;  // slots whose AddSound threw while the device opened
};

}  // namespace lumi
