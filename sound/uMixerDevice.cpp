#include "sound/uMixerDevice.h"

#include <alsa/error.h>
#include <dlfcn.h>

#include <mutex>

#include "sound/uMixerLibrary.h"

namespace lumi {

uint32_t SoundEventType() {
  static std::once_flag once;
  static std::atomic<uint32_t> type{0};
  std::call_once(once, [] {
    const uint32_t t = SDL_RegisterEvents(1);
    type.store(t == static_cast<uint32_t>(-1) ? 0 : t);
  });
  return type.load();
}

namespace {

extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'"
// and seven more) on stderr while SDL probes a machine without a sound card; we say in one
// line that there is no sound. SDL loads the library at run time; the same library, loaded
// here by its name, takes our handler while the device opens. Without ALSA there is
// nothing to quiet.
class TQuietAlsa {
public:
  TQuietAlsa() {
    static void* const lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept for the process
    if (lib) FSet = reinterpret_cast<decltype(FSet)>(dlsym(lib, "snd_lib_error_set_handler"));
    if (FSet) FSet(QuietAlsaError);
  }
  ~TQuietAlsa() {
    if (FSet) FSet(nullptr);  // ALSA's own printing again
  }
  TQuietAlsa(const TQuietAlsa&) = delete;
  TQuietAlsa& operator=(const TQuietAlsa&) = delete;

private:
  int (*FSet)(snd_lib_error_handler_t) = nullptr;
};

}  // namespace

bool OpenMixer(std::string& error) {
  const TMixerLibrary* mix = Mixer(error);
  if (!mix) return false;
  const TQuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // Decoders that are not there make only their files fail to load.
  mix->Init(MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID);
  // No allowed changes: SDL converts to the device's own format, so every sample the
  // mixer writes is 44.1 kHz 16-bit stereo whatever the device is.
  if (mix->OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    error = Mix_GetError();
    mix->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mix->AllocateChannels(kMixerChannels);
  return true;
}

void CloseMixer() {
  const TMixerLibrary& mix = OpenMixerLibrary();
  mix.HookMusicFinished(nullptr);
  mix.HaltChannel(-1);
  mix.HaltMusic();
  mix.CloseAudio();
  mix.Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TMixerDevice::TMixerDevice(TOpenFn open) : FOpen(std::move(open)) {}

TMixerDevice::~TMixerDevice() {
  if (WaitOpen() == dsOpen) CloseMixer();
}

void TMixerDevice::StartOpening() {
  if (FState != dsClosed) return;
  FState = dsOpening;
  SoundEventType();  // registered here, before any thread posts one
  FThread = std::thread([this] {
    std::string error;
    bool ok = false;
    try {
      ok = FOpen(error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    FResult = ok;
    FError = error;
    FDone.store(true, std::memory_order_release);
    // Wakes the GUI thread's event loop; a lost event only delays Poll to the next call.
    SDL_Event e{};
    e.type = SoundEventType();
    e.user.code = sdOpened;
    if (e.type != 0) SDL_PushEvent(&e);
    // SDL frees a thread's own data (its error text, ...) by itself only for threads it
    // made; this one is ours.
    SDL_TLSCleanup();
  });
}

void TMixerDevice::Finish() {
  FThread.join();
  FState = FResult ? dsOpen : dsFailed;
}

TMixerDevice::TState TMixerDevice::Poll() {
  if (FState == dsOpening && FDone.load(std::memory_order_acquire)) Finish();
  return FState;
}

TMixerDevice::TState TMixerDevice::WaitOpen() {
  if (FState == dsOpening) Finish();
  return FState;
}

}  // namespace lumi
