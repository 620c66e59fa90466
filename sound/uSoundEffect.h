#pragma once
// The sound-effect player and the music of a screensaver run. This is the silent
// stand-in: it accepts every call and plays nothing, so the window's show and close
// sequences keep their shape until the mixer-backed player takes its place.
// GUI thread only.
#include <string>

namespace lumi {

class TSoundEffect {
public:
  void SetVolume(int percent) { FVolume = percent; }
  int Volume() const { return FVolume; }
  // Slots are numbered in the order of AddSound calls.
  int AddSound(const std::string& /*fileName*/) { return FCount++; }
  void Play(int /*slot*/, bool /*loop*/) {}
  void Stop() {}

private:
  int FVolume = 100;
  int FCount = 0;
};

// Background music: started once at show, stopped at close. Silent for now.
class TMusicPlayer {
public:
  bool Play(const std::string& /*fileName*/) { return false; }
  bool IsOpen() const { return false; }
  void Stop() {}
  void Close() {}
};

}  // namespace lumi
