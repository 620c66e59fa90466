#include "sound/uMixerSoundOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/uErrors.h"

namespace lumi {

TMixerSoundOutput::TMixerSoundOutput(std::string ownerLockPath, TMixerDevice::TOpenFn open)
    : FOwnerLockPath(std::move(ownerLockPath)),
      FOpen(std::move(open)),
      FEffects(std::make_unique<TSoundEffect>(false)),
      FMusic(std::make_unique<TMusicPlayer>(false)) {}

TMixerSoundOutput::~TMixerSoundOutput() {
  StopRetryTimer();
  // The mixer's players go before the device closes the mixer.
  FMusic.reset();
  FEffects.reset();
  FDevice.reset();
}

void TMixerSoundOutput::GoSilent(const std::string& why) {
  std::fprintf(stderr, "lumivale: %s\n", why.c_str());
  FAudio = auSilent;
  FPendingPlays.clear();
  FPendingMusic.clear();
}

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr uint32_t kRetryMs = 1000;

// On SDL's timer thread: only posts the event, which the GUI thread hands back.
uint32_t PostRetry(uint32_t interval, void*) {
  SDL_Event e{};
  e.type = SoundEventType();
  e.user.code = sdRetryOwner;
  if (e.type != 0) SDL_PushEvent(&e);
  return interval;
}

}  // namespace

bool TMixerSoundOutput::TakeOwner() {
  FLastTry = SteadyMs();
  return FOwnerLockPath.empty() || !TInstanceLock::Refused(FOwner.Acquire(FOwnerLockPath));
}

void TMixerSoundOutput::OpenDevice() {
  FDevice = std::make_unique<TMixerDevice>(FOpen);
  FDevice->StartOpening();
  FAudio = auOpening;
  Audio();
}

void TMixerSoundOutput::StopRetryTimer() {
  if (FRetryTimer != 0) SDL_RemoveTimer(FRetryTimer);
  FRetryTimer = 0;
}

void TMixerSoundOutput::RequestAudio() {
  if (FAudio != auIdle) {
    Audio();
    return;
  }
  if (!TakeOwner()) {
    std::fprintf(stderr, "lumivale: another copy plays the sound; this one stays silent until it ends\n");
    FAudio = auWaiting;
    FRetryTimer = SDL_AddTimer(kRetryMs, PostRetry, nullptr);
    return;
  }
  OpenDevice();
}

void TMixerSoundOutput::RetryOwner() {
  if (FAudio != auWaiting || !TakeOwner()) return;
  StopRetryTimer();
  OpenDevice();
}

TMixerSoundOutput::TAudio TMixerSoundOutput::Audio() {
  // Without the timer's events (no event loop, the timer refused) a later call asks.
  if (FAudio == auWaiting && SteadyMs() - FLastTry >= kRetryMs) RetryOwner();
  if (FAudio == auOpening) TakeDevice(FDevice->Poll());
  return FAudio;
}

TMixerSoundOutput::TAudio TMixerSoundOutput::WaitAudio() {
  if (FAudio == auOpening) TakeDevice(FDevice->WaitOpen());
  return FAudio;
}

void TMixerSoundOutput::TakeDevice(TMixerDevice::TState state) {
  if (state == TMixerDevice::dsOpening) return;
  if (state != TMixerDevice::dsOpen) {
    GoSilent("no sound: the audio device cannot be opened (" + FDevice->Error() + ")");
    FOwner.Release();  // another copy may have better luck
    return;
  }
  FAudio = auOpen;
  // Hand what the stand-ins kept over to the mixer's players.
  auto effects = std::make_unique<TSoundEffect>(true);
  for (const std::string& name : FEffects->Sounds()) {
    const int slot = effects->Count();
    try {
      effects->AddSound(name);  // a file that fails keeps its slot, silent
    } catch (const std::exception& e) {
      // A refused file's caller knows already.
      if (std::find(FRefused.begin(), FRefused.end(), slot) == FRefused.end())
        std::fprintf(stderr, "lumivale: %s\n", e.what());
    }
  }
  FRefused.clear();
  for (const TPendingPlay& p : FPendingPlays) {
    effects->SetVolume(p.Volume);
    effects->Play(p.Slot, p.Loop);
  }
  effects->SetVolume(FEffects->Volume());
  FEffects = std::move(effects);
  FPendingPlays.clear();

  auto music = std::make_unique<TMusicPlayer>(true);
  music->SetMusicVolume(FMusic->MusicVolume());
  FMusic = std::move(music);
  if (!FPendingMusic.empty()) FMusic->PlayMusic(FPendingMusic);
  FPendingMusic.clear();
}

bool TMixerSoundOutput::Waiting() const { return FAudio == auOpening || FAudio == auWaiting; }

int TMixerSoundOutput::AddSound(const std::string& fileName) {
  RequestAudio();
  if (!Waiting()) return FEffects->AddSound(fileName);
  // The file is loaded when the device opens; refuse now what could not load then. The
  // slot number stays taken either way.
  const int slot = FEffects->AddSound(fileName);
  if (FILE* f = std::fopen(fileName.c_str(), "rb")) {
    std::fclose(f);
    return slot;
  }
  FRefused.push_back(slot);
  throw ELumiError(fileName + ": cannot be read");
}

void TMixerSoundOutput::Play(int slot, bool loop) {
  Audio();
  if (Waiting()) {
    // A sound played once is kept while the device opens (the scheduler starts effects at
    // show), not while another copy owns the sound: it would sound long after its time.
    if (slot >= 0 && slot < FEffects->Count() && (loop || FAudio == auOpening)) {
      // A slot plays one sound at a time: a later ask replaces an earlier one (which keeps
      // the list to one entry a slot however long the device takes).
      std::erase_if(FPendingPlays, [slot](const TPendingPlay& p) { return p.Slot == slot; });
      FPendingPlays.push_back({slot, FEffects->Volume(), loop});
    }
    return;
  }
  FEffects->Play(slot, loop);
}

void TMixerSoundOutput::Stop() {
  Audio();
  FPendingPlays.clear();
  FEffects->Stop();
}

void TMixerSoundOutput::SetVolume(int percent) { FEffects->SetVolume(percent); }

bool TMixerSoundOutput::PlayMusic(const std::string& fileName) {
  // No file (the run could not extract it and said so): the show goes on silent.
  if (fileName.empty()) return false;
  RequestAudio();
  if (Waiting()) {
    if (const std::string why = MusicFileFault(fileName); !why.empty()) {
      std::fprintf(stderr, "lumivale: %s: no music: %s\n", fileName.c_str(), why.c_str());
      return false;
    }
    if (FILE* f = std::fopen(fileName.c_str(), "rb")) {
      std::fclose(f);
      FPendingMusic = fileName;
      return true;
    }
    std::fprintf(stderr, "lumivale: %s: no music: the file cannot be read\n", fileName.c_str());
    return false;
  }
  return FMusic->PlayMusic(fileName);
}

void TMixerSoundOutput::SetMusicVolume(int percent) { FMusic->SetMusicVolume(percent); }

bool TMixerSoundOutput::MusicOpen() const { return !FPendingMusic.empty() || FMusic->IsOpen(); }

void TMixerSoundOutput::StopMusic() {
  FPendingMusic.clear();
  FMusic->Stop();
}

void TMixerSoundOutput::CloseMusic() {
  FPendingMusic.clear();
  FMusic->Close();
}

bool TMixerSoundOutput::HandleEvent(const SDL_Event& e) {
  if (e.type != SoundEventType() || e.type == 0) return false;
  if (e.user.code == sdRetryOwner) RetryOwner();
  Audio();
  if (e.user.code == sdMusicEnded) FMusic->MediaPlayerNotify();
  return true;
}

}  // namespace lumi
