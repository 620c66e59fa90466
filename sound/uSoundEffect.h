#pragma once
// TSoundEffect: eight effect slots on the mixer's channels 0..7. AddSound fills the slots
// in the order of its calls; Play starts one slot once or in a loop at the volume set
// last; Stop stops them all. The sound output (uMixerSoundOutput) makes one once the
// mixer is open, and only then: without a device the silent output stands in.
//
// Volume: 0..100 as the bundle header gives it, turned into hundredths of a decibel
// (volume x 40 - 4000: 100 is full level, 0 is -40 dB) and from there into the channel's
// linear gain 10^(v/2000) on the mixer's 0..128 scale.
//
// GUI thread only. The mixer plays the channels on its own audio thread.
#include <SDL_mixer.h>

#include <array>
#include <string>
#include <vector>

#include "sound/uMixerDevice.h"

namespace lumi {

// Hundredths of a decibel for an effect volume 0..100.
int EffectVolumeCentiBel(int volume);
// The mixer's channel volume 0..128 for an effect volume 0..100.
int EffectChannelVolume(int volume);

class TSoundEffect {
public:
  TSoundEffect() = default;
  ~TSoundEffect();
  TSoundEffect(const TSoundEffect&) = delete;
  TSoundEffect& operator=(const TSoundEffect&) = delete;

  // Appends a file as the next slot and answers its number. A file that cannot be loaded
  // throws ELumiError; its slot number stays taken so the later ones keep theirs. A ninth
  // sound throws too.
  int AddSound(const std::string& fileName);
  // Plays slot idx from its start, once or looping; a slot never added: nothing.
  void Play(int idx, bool loop);
  void Stop();
  void SetVolume(int volume) { FVolume = volume; }
  int Volume() const { return FVolume; }
  // Loads fileName into slot 0 in place of its sound and plays it once.
  void PlaySound(const std::string& fileName);
  // Forgets the names; the loaded sounds stay until AddSound replaces them.
  void Reset() { FSounds.clear(); }

  int Count() const { return static_cast<int>(FSounds.size()); }
  const std::vector<std::string>& Sounds() const { return FSounds; }

private:
  void Load(int slot, const std::string& fileName);

  std::array<Mix_Chunk*, kMixerChannels> FChunks{};
  std::vector<std::string> FSounds;
  int FVolume = 80;
};

}  // namespace lumi
