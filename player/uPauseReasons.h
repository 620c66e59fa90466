#pragma once
// Why the wallpaper holds still: asked to (--wallpaper-pause), every monitor covered by a
// fullscreen or maximized window, the session locked, on battery (by setting). The scene
// plays only while there is no reason; each reason comes and goes on its own, so that a
// window closed while the session is locked does not start it. Plain value, one thread.
#include <cstdint>
#include <string>

namespace lumi {

enum TPauseReason : uint32_t { prAsked = 1, prCovered = 2, prLocked = 4, prOnBattery = 8 };

class TPauseReasons {
public:
  // Sets or clears one reason; answers true when that turned the pause on or off.
  bool Set(TPauseReason r, bool on) {
    const bool was = Paused();
    FReasons = on ? (FReasons | r) : (FReasons & ~r);
    return was != Paused();
  }
  bool Paused() const { return FReasons != 0; }
  bool Has(TPauseReason r) const { return (FReasons & r) != 0; }
  // "playing", or "paused (asked, covered, locked, on battery)" with the reasons there are.
  std::string Describe() const {
    if (!Paused()) return "playing";
    std::string out = "paused (";
    const char* names[] = {"asked", "covered", "locked", "on battery"};
    bool first = true;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!(FReasons & (1u << i))) continue;
      if (!first) out += ", ";
      out += names[i];
      first = false;
    }
    return out + ")";
  }

private:
  uint32_t FReasons = 0;
};

}  // namespace lumi
