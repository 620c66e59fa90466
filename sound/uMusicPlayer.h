#pragma once
// TMusicPlayer: the background music on the mixer's music stream. PlayMusic opens a file
// (whatever the mixer decodes: WAV, MP3, OGG, FLAC, MIDI where a sound font is installed)
// and plays it once from its start at the music volume. When it ends, the mixer's callback
// runs on the audio thread and only posts a SoundEventType() event with the code
// sdMusicEnded; the GUI thread hands that to MediaPlayerNotify, which closes the music and
// plays the file again from its start, so the music loops for as long as the window plays.
//
// The mixer has one music stream, so one player at a time. GUI thread only; constructed
// with audible false it keeps its state and plays nothing.
#include <SDL_mixer.h>

#include <string>

namespace lumi {

// The mixer's music volume 0..128 for a volume 0..100.
int MusicMixerVolume(int volume);

class TMusicPlayer {
public:
  explicit TMusicPlayer(bool audible) : FAudible(audible) {}
  ~TMusicPlayer();
  TMusicPlayer(const TMusicPlayer&) = delete;
  TMusicPlayer& operator=(const TMusicPlayer&) = delete;

  // True when the music started. A file that cannot be opened: false, with a warning
  // on stderr.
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
  bool FAudible;
  int FVolume = 100;
};

}  // namespace lumi
