/*
 * Fills a table of function pointers from a shared library and keeps one such table for the
 * process. Mixer() and OpenMixerLibrary() both reach it through ProcessMixer(), whose first call
 * does the loading. Only Mixer() checks the outcome, so it must have answered non-null before
 * anything is called through OpenMixerLibrary().
 */
#include "sound/uMixerLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace lumi {

namespace {
template <typename F>
bool Bind(void* handle, const char* name, F& fn, std::string& error) {
  fn = reinterpret_cast<F>(dlsym(handle, name));
  if (!fn) error = std::string("the sound library lacks ") + name;
  return fn != nullptr;
}

struct TProcessMixer {
  TMixerLibrary Lib{};
  bool Loaded = false;
  std::string Error;
};

TProcessMixer& ProcessMixer() {
  static TProcessMixer mixer;
  static std::once_flag once;
  // Threads arriving during the first load wait here until it ends. A load that answers false
  // counts as done: it is not tried again, and later Mixer() calls repeat its reason.
  std::call_once(once, [] { mixer.Loaded = LoadMixerLibrary(kMixerLibraryName, mixer.Lib, mixer.Error); });
  return mixer;
}
}  // namespace

bool LoadMixerLibrary(const char* fileName, TMixerLibrary& lib, std::string& error) {
  void* h = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    error = std::string("the sound library cannot be loaded: ") + (why ? why : fileName);
    return false;
  }
  // The chain stops at the first missing name, so error holds that one; the fields after it stay
  // as they were, null in ProcessMixer's table.
  return Bind(h, "Mix_Init", lib.Init, error) && Bind(h, "Mix_Quit", lib.Quit, error) &&
         Bind(h, "Mix_OpenAudioDevice", lib.OpenAudioDevice, error) &&
         Bind(h, "Mix_CloseAudio", lib.CloseAudio, error) &&
         Bind(h, "Mix_AllocateChannels", lib.AllocateChannels, error) &&
         Bind(h, "Mix_LoadWAV_RW", lib.LoadWAV_RW, error) && Bind(h, "Mix_FreeChunk", lib.FreeChunk, error) &&
         Bind(h, "Mix_PlayChannel", lib.PlayChannel, error) &&
         Bind(h, "Mix_HaltChannel", lib.HaltChannel, error) && Bind(h, "Mix_Volume", lib.Volume, error) &&
         Bind(h, "Mix_LoadMUS", lib.LoadMUS, error) && Bind(h, "Mix_FreeMusic", lib.FreeMusic, error) &&
         Bind(h, "Mix_PlayMusic", lib.PlayMusic, error) && Bind(h, "Mix_HaltMusic", lib.HaltMusic, error) &&
         Bind(h, "Mix_PlayingMusic", lib.PlayingMusic, error) &&
         Bind(h, "Mix_VolumeMusic", lib.VolumeMusic, error) &&
         Bind(h, "Mix_HookMusicFinished", lib.HookMusicFinished, error);
}

const TMixerLibrary* Mixer(std::string& error) {
  TProcessMixer& m = ProcessMixer();
  if (m.Loaded) return &m.Lib;
  error = m.Error;
  return nullptr;
}

const TMixerLibrary& OpenMixerLibrary() { return ProcessMixer().Lib; }

}  // namespace lumi
