#include "sound/uMusicPlayer.h"

#include <algorithm>
#include <cstdio>

#include "core/uMath.h"
#include "sound/uMixerDevice.h"
#include "sound/uMixerLibrary.h"

namespace lumi {

namespace {
// Runs on the mixer's audio thread with its lock held: no mixer call here, only the
// hand-over to the GUI thread.
void SDLCALL MusicFinished() {
  SDL_Event e{};
  e.type = SoundEventType();
  e.user.code = sdMusicEnded;
  if (e.type != 0) SDL_PushEvent(&e);
}
}  // namespace

int MusicMixerVolume(int volume) { return Round(std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100.0); }

TMusicPlayer::~TMusicPlayer() { Close(); }

bool TMusicPlayer::PlayMusic(const std::string& fileName) {
  Close();
  FFileName = fileName;
  if (!FAudible) return false;
  SoundEventType();
  const TMixerLibrary& mix = OpenMixerLibrary();
  FMusic = mix.LoadMUS(fileName.c_str());
  if (!FMusic) {
    std::fprintf(stderr, "lumivale: %s: no music: %s\n", fileName.c_str(), Mix_GetError());
    return false;
  }
  mix.HookMusicFinished(MusicFinished);
  mix.VolumeMusic(MusicMixerVolume(FVolume));
  if (mix.PlayMusic(FMusic, 1) != 0) {
    std::fprintf(stderr, "lumivale: %s: no music: %s\n", fileName.c_str(), Mix_GetError());
    Close();
    return false;
  }
  FPlaying = true;
  return true;
}

void TMusicPlayer::SetMusicVolume(int volume) {
  FVolume = volume;
  if (FMusic) OpenMixerLibrary().VolumeMusic(MusicMixerVolume(FVolume));
}

void TMusicPlayer::Stop() {
  // Cleared first: the halt calls the finished hook, and that must not read as an end.
  FPlaying = false;
  if (FMusic) OpenMixerLibrary().HaltMusic();
}

void TMusicPlayer::Close() {
  Stop();
  if (FMusic) OpenMixerLibrary().FreeMusic(FMusic);
  FMusic = nullptr;
}

void TMusicPlayer::MediaPlayerNotify() {
  if (!FMusic || !FPlaying || OpenMixerLibrary().PlayingMusic()) return;
  const std::string fileName = FFileName;
  PlayMusic(fileName);
}

}  // namespace lumi
