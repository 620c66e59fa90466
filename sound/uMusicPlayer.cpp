#include "sound/uMusicPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

namespace {

uint32_t LE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t BE32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The declared rate in Hz, or -1 when the head of the file does not tell.
double DeclaredRate(const uint8_t* b, size_t n) {
  if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) {
    for (size_t at = 12; at + 16 <= n;) {
      const uint32_t size = LE32(b + at + 4);
      if (std::memcmp(b + at, "fmt ", 4) == 0) return LE32(b + at + 12);
      if (size > n) break;
      at += 8 + size + (size & 1);
    }
    return -1;
  }
  if (n >= 12 && std::memcmp(b, "FORM", 4) == 0 && (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0)) {
    for (size_t at = 12; at + 26 <= n;) {
      const uint32_t size = BE32(b + at + 4);
      if (std::memcmp(b + at, "COMM", 4) == 0) {
        // An 80-bit extended float: sign and exponent, then a 64-bit mantissa.
        const uint8_t* x = b + at + 16;
        const int exponent = ((x[0] & 0x7F) << 8 | x[1]) - 16383 - 63;
        uint64_t mantissa = 0;
        for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | x[i];
        if (x[0] & 0x80) return 0;
        return std::ldexp(static_cast<double>(mantissa), std::clamp(exponent, -2000, 2000));
      }
      if (size > n) break;
      at += 8 + size + (size & 1);
    }
    return -1;
  }
  if (n >= 28 + 16 && std::memcmp(b, "OggS", 4) == 0) {
    // The first page holds the identification header alone, after the segment table.
    const size_t body = 27 + b[26];
    if (body + 16 <= n && std::memcmp(b + body, "\x01vorbis", 7) == 0) return LE32(b + body + 12);
    return -1;
  }
  if (n >= 8 + 18 && std::memcmp(b, "fLaC", 4) == 0 && (b[4] & 0x7F) == 0) {
    // STREAMINFO: the rate is the first 20 bits after the block and frame sizes.
    const uint8_t* s = b + 8 + 10;
    return static_cast<double>(static_cast<uint32_t>(s[0]) << 12 | s[1] << 4 | s[2] >> 4);
  }
  return -1;
}

}  // namespace

std::string MusicFileFault(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};  // the mixer names the reason
  uint8_t head[4096];
  ssize_t n;
  do n = ::pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return {};
  const double rate = DeclaredRate(head, static_cast<size_t>(n));
  if (rate < 0 || (rate >= kMinMusicRate && rate <= kMaxMusicRate)) return {};
  char text[160];
  std::snprintf(text, sizeof text, "its sample rate %.0f Hz is outside %ld..%ld Hz", rate, kMinMusicRate,
                kMaxMusicRate);
  return text;
}

int MusicMixerVolume(int volume) { return Round(std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100.0); }

TMusicPlayer::~TMusicPlayer() { Close(); }

bool TMusicPlayer::PlayMusic(const std::string& fileName) {
  Close();
  FFileName = fileName;
  if (fileName.empty()) return false;
  if (const std::string why = MusicFileFault(fileName); !why.empty()) {
    std::fprintf(stderr, "lumivale: %s: no music: %s\n", fileName.c_str(), why.c_str());
    return false;
  }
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
