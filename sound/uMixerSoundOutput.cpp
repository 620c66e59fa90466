#include "sound/uMixerSoundOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/uErrors.h"

namespace lumi {

TMixerSoundOutput::TMixerSoundOutput(std::string ownerLockPath, TMixerDevice::TOpenFn open)
    : FOwnerLockPath(std::move(ownerLockPath)), FOpen(std::move(open)) {}

TMixerSoundOutput::~TMixerSoundOutput() {
  StopRetryTimer();
  // The mixer's players go before the device closes the mixer.
  FMusic.reset();
  FEffects.reset();
  FDevice.reset();
}

void TMixerSoundOutput::HandOverToSilence(const std::string& why) {
  std::fprintf(stderr, "lumivale: %s\n", why.c_str());
  FAudio = auNoDevice;
  FSilent = std::make_unique<TSilentSoundOutput>(static_cast<int>(FSounds.size()), FVolume, FMusicVolume);
  FSounds.clear();
  FRefused.clear();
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
    FOwner.Release();  // another copy may have better luck
    HandOverToSilence("no sound: the audio device cannot be opened (" + FDevice->Error() + ")");
    return;
  }
  FAudio = auOpen;
  // Hand what was kept over to the mixer's players.
  FEffects = std::make_unique<TSoundEffect>();
  for (const std::string& name : FSounds) {
    const int slot = FEffects->Count();
    try {
      FEffects->AddSound(name);  // a file that fails keeps its slot, silent
    } catch (const std::exception& e) {
      // A refused file's caller knows already.
      if (std::find(FRefused.begin(), FRefused.end(), slot) == FRefused.end())
        std::fprintf(stderr, "lumivale: %s\n", e.what());
    }
  }
  FSounds.clear();
  FRefused.clear();
  for (const TPendingPlay& p : FPendingPlays) {
    FEffects->SetVolume(p.Volume);
    FEffects->Play(p.Slot, p.Loop);
  }
  FEffects->SetVolume(FVolume);
  FPendingPlays.clear();

  FMusic = std::make_unique<TMusicPlayer>();
  FMusic->SetMusicVolume(FMusicVolume);
  if (!FPendingMusic.empty()) FMusic->PlayMusic(FPendingMusic);
  FPendingMusic.clear();
}

int TMixerSoundOutput::AddSound(const std::string& fileName) {
  RequestAudio();
  if (FSilent) return FSilent->AddSound(fileName);
  if (FEffects) return FEffects->AddSound(fileName);
  // The file is loaded when the device opens; refuse now what could not load then. The
  // slot number stays taken either way.
  if (FSounds.size() >= static_cast<size_t>(kMixerChannels))
    throw ELumiError(fileName + ": no free sound slot (at most " + std::to_string(kMixerChannels) + ")");
  FSounds.push_back(fileName);
  const int slot = static_cast<int>(FSounds.size()) - 1;
  if (FILE* f = std::fopen(fileName.c_str(), "rb")) {
    std::fclose(f);
    return slot;
  }
  FRefused.push_back(slot);
  throw ELumiError(fileName + ": cannot be read");
}

void TMixerSoundOutput::Play(int slot, bool loop) {
  Audio();
  if (FSilent) return FSilent->Play(slot, loop);
  if (FEffects) return FEffects->Play(slot, loop);
  // A sound played once is kept while the device opens (the scheduler starts effects at
  // show), not while another copy owns the sound: it would sound long after its time.
  if (slot >= 0 && slot < static_cast<int>(FSounds.size()) && (loop || FAudio == auOpening)) {
    // A slot plays one sound at a time: a later ask replaces an earlier one (which keeps
    // the list to one entry a slot however long the device takes).
    std::erase_if(FPendingPlays, [slot](const TPendingPlay& p) { return p.Slot == slot; });
    FPendingPlays.push_back({slot, FVolume, loop});
  }
}

void TMixerSoundOutput::Stop() {
  Audio();
  if (FSilent) return FSilent->Stop();
  FPendingPlays.clear();
  if (FEffects) FEffects->Stop();
}

void TMixerSoundOutput::SetVolume(int percent) {
  if (FSilent) return FSilent->SetVolume(percent);
  FVolume = percent;
  if (FEffects) FEffects->SetVolume(percent);
}

int TMixerSoundOutput::Volume() const { return FSilent ? FSilent->Volume() : FVolume; }

bool TMixerSoundOutput::PlayMusic(const std::string& fileName) {
  // No file (the run could not extract it and said so): the show goes on silent.
  if (fileName.empty()) return false;
  RequestAudio();
  if (FSilent) return FSilent->PlayMusic(fileName);
  if (FMusic) return FMusic->PlayMusic(fileName);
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

void TMixerSoundOutput::SetMusicVolume(int percent) {
  if (FSilent) return FSilent->SetMusicVolume(percent);
  FMusicVolume = percent;
  if (FMusic) FMusic->SetMusicVolume(percent);
}

bool TMixerSoundOutput::MusicOpen() const {
  if (FSilent) return FSilent->MusicOpen();
  return !FPendingMusic.empty() || (FMusic && FMusic->IsOpen());
}

void TMixerSoundOutput::StopMusic() {
  if (FSilent) return FSilent->StopMusic();
  FPendingMusic.clear();
  if (FMusic) FMusic->Stop();
}

void TMixerSoundOutput::CloseMusic() {
  if (FSilent) return FSilent->CloseMusic();
  FPendingMusic.clear();
  if (FMusic) FMusic->Close();
}

bool TMixerSoundOutput::HandleEvent(const TQueuedEvent& e) {
  if (e.Type != SoundEventType() || e.Type == 0) return false;
  if (e.Code == sdRetryOwner) RetryOwner();
  Audio();
  if (e.Code == sdMusicEnded && FMusic) FMusic->MediaPlayerNotify();
  return true;
}

}  // namespace lumi
