#pragma once
// TMusicPlayer: the background music on the mixer's music stream. PlayMusic opens a file
// (whatever the mixer decodes: WAV, MP3, OGG, FLAC, MIDI where a sound font is installed)
// and plays it once from its start at the music volume. When it ends, the mixer's callback
// runs on the audio thread and only posts a SoundEventType() event with the code
// sdMusicEnded; the GUI thread hands that to MediaPlayerNotify, which closes the music and
// plays the file again from its start, so the music loops for as long as the window plays.
//
// The mixer has one music stream, so one player at a time, made once the mixer is open
// (without a device the silent output stands in). GUI thread only.
#include <SDL_mixer.h>

#include <string>

namespace lumi {

// The mixer's music volume 0..128 for a volume 0..100.
int MusicMixerVolume(int volume);

// The sample rates the mixer's conversion handles in bounded time and memory. Outside them
// (a WAV declared at 1 Hz asks for 44100 output samples per stored one) the conversion
// takes gigabytes and seconds, during which the mixer's lock is held and halting the music
// waits for it.
constexpr long kMinMusicRate = 4000, kMaxMusicRate = 384000;
// Why the music file is refused before the mixer sees it (empty when it may play): the
// sample rate that a WAV, AIFF, Ogg Vorbis or FLAC file declares lies outside the range
// above. Other formats, and files too short to tell, are left to the mixer.
std::string MusicFileFault(const std::string& fileName);

class TMusicPlayer {
public:
  TMusicPlayer() = default;
  ~TMusicPlayer();
  TMusicPlayer(const TMusicPlayer&) = delete;
  TMusicPlayer& operator=(const TMusicPlayer&) = delete;

  // True when the music started. A file that cannot be opened or is refused
  // (MusicFileFault): false, with a warning on stderr. An empty name (a music file the run
  // could not extract, already reported): false, silently.
  bool PlayMusic(const std::string& fileName);
  // 0..100; it holds for this play and every later one.
  void SetMusicVolume(int volume);
  int MusicVolume() const { return FVolume; }
  bool IsOpen() const { return FMusic != nullptr; }
  void Stop();
  void Close();
  // The end-of-music notification: when the music ran to its end, close it and play the
  // same file again. Any other state (stopped by us, closed, already restarted): nothing.
  void MediaPlayerNotify();

private:
  Mix_Music* FMusic = nullptr;
  std::string FFileName;
  bool FPlaying = false;  // started, and not stopped by us since
  int FVolume = 100;
};

}  // namespace lumi
