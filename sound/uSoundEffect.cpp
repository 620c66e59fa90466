/*
 * Keeps loaded sounds in FChunks, where the index is also the mixer channel that plays the chunk.
 * The length of FSounds says how many slots are handed out, and a slot can be counted while its
 * chunk is null. Mixer calls go through OpenMixerLibrary(), so the library must be loaded before
 * an object is used or destroyed.
 */
#include "sound/uSoundEffect.h"

#include <algorithm>
#include <cmath>

#include "core/uErrors.h"
#include "core/uMath.h"
#include "sound/uMixerLibrary.h"

namespace lumi {

int EffectVolumeCentiBel(int volume) {
  // Values outside 0..100 come only from a damaged header: clamp them.
  return std::clamp(volume, 0, 100) * 40 - 4000;
}

// Volume 50 gives -2000, a gain of 0.1 and 12.8, so 13; volume 0 still gives 1, not silence.
int EffectChannelVolume(int volume) {
  const double gain = std::pow(10.0, EffectVolumeCentiBel(volume) / 2000.0);
  return std::clamp(Round(gain * MIX_MAX_VOLUME), 0, MIX_MAX_VOLUME);
}

TSoundEffect::~TSoundEffect() {
  Stop();
  for (int i = kMixerChannels - 1; i >= 0; --i) {
    if (FChunks[static_cast<size_t>(i)]) OpenMixerLibrary().FreeChunk(FChunks[static_cast<size_t>(i)]);
    FChunks[static_cast<size_t>(i)] = nullptr;
  }
}

void TSoundEffect::Load(int slot, const std::string& fileName) {
  const TMixerLibrary& mix = OpenMixerLibrary();
  Mix_Chunk*& chunk = FChunks[static_cast<size_t>(slot)];
  if (chunk) {
    mix.HaltChannel(slot);
    mix.FreeChunk(chunk);
    chunk = nullptr;
  }
  // The file is opened and closed here: the mixer's own Mix_LoadWAV loses its file handle
  // on a file too short to tell its format.
  if (SDL_RWops* rw = SDL_RWFromFile(fileName.c_str(), "rb")) {
    // The 0 leaves rw open, so the close below is the only one.
    chunk = mix.LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
  }
  if (!chunk) throw ELumiError(fileName + ": cannot play this sound: " + Mix_GetError());
}

int TSoundEffect::AddSound(const std::string& fileName) {
  if (Count() >= kMixerChannels)
    throw ELumiError(fileName + ": no free sound slot (at most " + std::to_string(kMixerChannels) + ")");
  // Added before Load, which may throw, so a failed file's number is not reused.
  FSounds.push_back(fileName);
  const int slot = Count() - 1;
  Load(slot, fileName);
  return slot;
}

void TSoundEffect::Play(int idx, bool loop) {
  if (idx < 0 || idx >= Count()) return;
  Mix_Chunk* chunk = FChunks[static_cast<size_t>(idx)];
  if (!chunk) return;  // its file failed to load
  const TMixerLibrary& mix = OpenMixerLibrary();
  mix.Volume(idx, EffectChannelVolume(FVolume));
  mix.PlayChannel(idx, chunk, loop ? -1 : 0);
}

void TSoundEffect::Stop() {
  // Goes past Count(), because PlaySound uses channel 0 without adding a name and Reset drops
  // names without halting anything.
  for (int i = 0; i < kMixerChannels; ++i) OpenMixerLibrary().HaltChannel(i);
}

void TSoundEffect::PlaySound(const std::string& fileName) {
  Load(0, fileName);
  OpenMixerLibrary().Volume(0, EffectChannelVolume(FVolume));
  OpenMixerLibrary().PlayChannel(0, FChunks[0], 0);
}

}  // namespace lumi
