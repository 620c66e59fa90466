#pragma once
// The arithmetic of the frame loop, kept apart so it can be checked without a window.
#include <algorithm>
#include <cstdint>

namespace lumi {

constexpr uint32_t kFramePeriodMs = 32;

// Milliseconds to sleep after a frame: the rest of the 32 ms period since the end of the
// previous frame, on the wrapping 32-bit tick counter; 0 when the period is used up.
inline uint32_t FrameSleepMs(uint32_t now, uint32_t lastFrameTick) {
  const int32_t wait = static_cast<int32_t>(kFramePeriodMs + 1u - (now + 1u - lastFrameTick));
  return wait > 0 ? static_cast<uint32_t>(wait) : 0u;
}

struct TFrameOffset {
  int X = 0;
  int Y = 0;
};

// Where a frame of picW x picH goes on a screen of screenW x screenH: centred (negative
// when the picture is larger, cropping it evenly) unless it was stretched to fill the
// screen, which puts it at (0, 0).
inline TFrameOffset FrameOffset(bool stretch, bool proportional, int screenW, int screenH,
                                int picW, int picH) {
  TFrameOffset o;
  if (!stretch || proportional) {
    o.X = (screenW - picW) / 2;
    o.Y = (screenH - picH) / 2;
  }
  return o;
}

// Outer position of a program build's window: centred on the screen (negative when the
// picture is larger than the screen).
inline TFrameOffset CentredWindowPos(int screenW, int screenH, int picW, int picH) {
  return TFrameOffset{(screenW - picW) / 2, (screenH - picH) / 2};
}

// A program build's window when its picture does not fit the usable area (the screen less
// panels, docks and the window's own frame, frameW x frameH extra): the largest client
// size of the picture's aspect that fits, centred in the area. A picture that fits keeps
// its size and the centring on the screen above.
struct TWindowFit {
  bool Shrunk = false;
  int W = 0, H = 0;  // client size
  int X = 0, Y = 0;  // outer position
};
inline TWindowFit FitWindowToArea(int areaX, int areaY, int areaW, int areaH, int frameW, int frameH, int picW,
                                  int picH) {
  TWindowFit f;
  f.W = picW;
  f.H = picH;
  const int availW = areaW - frameW, availH = areaH - frameH;
  if (picW <= 0 || picH <= 0 || availW <= 0 || availH <= 0 || (picW <= availW && picH <= availH)) return f;
  f.Shrunk = true;
  // Compared as cross products so that no rounding decides which side binds.
  if (static_cast<int64_t>(availW) * picH <= static_cast<int64_t>(availH) * picW) {
    f.W = availW;
    f.H = static_cast<int>(std::max<int64_t>(1, static_cast<int64_t>(availW) * picH / picW));
  } else {
    f.H = availH;
    f.W = static_cast<int>(std::max<int64_t>(1, static_cast<int64_t>(availH) * picW / picH));
  }
  f.X = areaX + (areaW - f.W - frameW) / 2;
  f.Y = areaY + (areaH - f.H - frameH) / 2;
  return f;
}

}  // namespace lumi
