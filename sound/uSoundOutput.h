#pragma once
// TSoundOutput: how the player makes sound. Eight effect slots (short WAV files, each
// played once or in a loop) and one music file that loops for as long as the window
// plays. The window sees only this interface and the factory below, so the audio service
// behind it can change without touching the window.
//
// Thread: every call comes from the GUI thread. An implementation that hears from its
// audio service on another thread (the music reached its end) posts that to the window's
// event queue, and the window passes it back through HandleEvent as a TQueuedEvent.
//
// Who calls what, and when (the player window, TPlayerWindow):
// - show: CreateSoundOutput(); SetVolume with the bundle's sound volume; SetMusicVolume
//   with its music volume; PlayMusic when music is on (false: the show goes on silent);
//   then, when the "Sound" setting is on, the sound scheduler calls AddSound once for each
//   effect whose file exists, and Play at once for the looping ones.
// - every frame: the scheduler calls Play(slot, loop) for each effect that is due.
// - every event the window does not handle itself: HandleEvent.
// - close: when MusicOpen, StopMusic then CloseMusic, early (before the engine and the
//   project go); Stop last, then the window destroys the output.
//
// Failure contract: nothing here throws except AddSound (a file that cannot be loaded;
// the caller disables that effect). When no audio device can be opened, the output hands
// over to the silent output below: the screensaver plays on without sound.
#include <cstdint>
#include <memory>
#include <string>

namespace lumi {

// An event of the window's queue that the window does not handle itself: its type number
// and, for an event type a part of the program registered, the code it carries (0 for
// the others).
struct TQueuedEvent {
  uint32_t Type = 0;
  int32_t Code = 0;
};

class TSoundOutput {
public:
  virtual ~TSoundOutput() = default;

  // Effects. Slots are numbered 0, 1, ... in the order of AddSound calls; AddSound answers
  // the slot it filled. A file that fails to load throws, and its slot number stays taken
  // so the numbers of later sounds do not shift. At most 8 sounds.
  virtual int AddSound(const std::string& fileName) = 0;
  // Plays a slot once or looping, from its start. A slot never added: nothing happens.
  virtual void Play(int slot, bool loop) = 0;
  // Stops every slot.
  virtual void Stop() = 0;
  // Effect volume 0..100 (80 until set); it applies from the next Play.
  virtual void SetVolume(int percent) = 0;
  virtual int Volume() const = 0;

  // Music. PlayMusic opens the file and plays it from its start at the music volume,
  // looping until StopMusic; true when it started.
  virtual bool PlayMusic(const std::string& fileName) = 0;
  // Music volume 0..100; kept for every later play (and every restart of the loop).
  virtual void SetMusicVolume(int percent) = 0;
  virtual bool MusicOpen() const = 0;
  virtual void StopMusic() = 0;
  // Lets go of the music file (MusicOpen is false afterwards).
  virtual void CloseMusic() = 0;

  // The end-of-music notification: true when the event was the output's own (it has
  // then restarted the music); false for every other event.
  virtual bool HandleEvent(const TQueuedEvent& e) = 0;
};

// Where the output is used: playing (the mixer's output, which waits silently while
// another copy owns the sound and hands over to the silent output when there is no
// device) or the settings dialog's preview (never a sound: the silent output).
enum class TSoundUse { suPlay, suPreview };

// The sound output of this run.
std::unique_ptr<TSoundOutput> CreateSoundOutput(TSoundUse use = TSoundUse::suPlay);

// The one way to be silent: accepts every call and plays nothing; slots are still
// numbered (and a ninth refused) and volumes kept, so callers behave the same with or
// without a sound device.
class TSilentSoundOutput : public TSoundOutput {
public:
  TSilentSoundOutput() = default;
  // Takes over from an output that had numbered slots and set volumes already.
  TSilentSoundOutput(int slots, int volume, int musicVolume)
      : FVolume(volume), FMusicVolume(musicVolume), FCount(slots) {}

  int AddSound(const std::string& fileName) override;
  void Play(int /*slot*/, bool /*loop*/) override {}
  void Stop() override {}
  void SetVolume(int percent) override { FVolume = percent; }
  int Volume() const override { return FVolume; }

  bool PlayMusic(const std::string& /*fileName*/) override { return false; }
  void SetMusicVolume(int percent) override { FMusicVolume = percent; }
  int MusicVolume() const { return FMusicVolume; }
  bool MusicOpen() const override { return false; }
  void StopMusic() override {}
  void CloseMusic() override {}

  bool HandleEvent(const TQueuedEvent& /*e*/) override { return false; }

private:
  int FVolume = 80;
  int FMusicVolume = 100;
  int FCount = 0;
};

}  // namespace lumi
