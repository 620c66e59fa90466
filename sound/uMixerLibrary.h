#pragma once
// The SDL2_mixer library, loaded at run time. Linked directly, the mixer and every codec
// behind it (FLAC, Vorbis, Opus, mpg123, LAME, FluidSynth, ...) would be loaded before
// main on every start, although most screensavers play no sound at all; loaded here, only
// a run that opens the audio device pays for them, and it does so on the device's opener
// thread (uMixerDevice), off the way to the first frame.
//
// Mixer() loads the library once per process, on first call from any thread, and answers
// the table of its functions, or null with the reason when it cannot be loaded (then the
// run stays silent). The table never changes once loaded and lives until the process
// ends. Only the mixer's types and constants are taken from its header; every call goes
// through this table.
#include <SDL_mixer.h>

#include <string>

namespace lumi {

struct TMixerLibrary {
  decltype(&::Mix_Init) Init;
  decltype(&::Mix_Quit) Quit;
  decltype(&::Mix_OpenAudioDevice) OpenAudioDevice;
  decltype(&::Mix_CloseAudio) CloseAudio;
  decltype(&::Mix_AllocateChannels) AllocateChannels;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
  decltype(&::Mix_FreeChunk) FreeChunk;
  decltype(&::Mix_PlayChannel) PlayChannel;
  decltype(&::Mix_HaltChannel) HaltChannel;
  decltype(&::Mix_Volume) Volume;
  decltype(&::Mix_LoadMUS) LoadMUS;
  decltype(&::Mix_FreeMusic) FreeMusic;
  decltype(&::Mix_PlayMusic) PlayMusic;
  decltype(&::Mix_HaltMusic) HaltMusic;
  decltype(&::Mix_PlayingMusic) PlayingMusic;
  decltype(&::Mix_VolumeMusic) VolumeMusic;
  decltype(&::Mix_HookMusicFinished) HookMusicFinished;
};

// The library's file name as the system's loader knows it.
inline constexpr char kMixerLibraryName[] = "libSDL2_mixer-2.0.so.0";

// Loads fileName and fills lib; false with the reason when the file cannot be loaded or
// lacks a function. What it loaded stays loaded.
bool LoadMixerLibrary(const char* fileName, TMixerLibrary& lib, std::string& error);

// The process's mixer library (kMixerLibraryName), loaded on the first call; null, with
// the reason in error, when it cannot be loaded.
const TMixerLibrary* Mixer(std::string& error);
// The loaded library, for callers that run only once the device is open.
const TMixerLibrary& OpenMixerLibrary();

}  // namespace lumi
