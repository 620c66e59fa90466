#pragma once
// TClock: the small translucent analog clock the engine places in a corner of every
// frame when ShowClock is on. The engine owns one, gives it colour, transparency and
// size at InitRender; the window sets Position. Main thread only.
//
// The dial is not drawn yet: Init only keeps the size, and the engine's DrawClock step
// leaves the frame as it is.
#include <cstdint>

#include "core/uBitmap32.h"

namespace lumi {

enum TClockPosition : int32_t { cpTopLeft, cpTopRight, cpBottomLeft, cpBottomRight };

class TClock {
public:
  void Init(int32_t width, int32_t height) {
    FWidth = width;
    FHeight = height;
  }

  int32_t Transparency() const { return FTransparency; }
  void SetTransparency(int32_t v) { FTransparency = v; }
  uint32_t Color() const { return FColor; }  // 0x00BBGGRR
  void SetColor(uint32_t v) { FColor = v; }
  TClockPosition Position() const { return FPosition; }
  void SetPosition(TClockPosition p) { FPosition = p; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

private:
  int32_t FTransparency = 0;
  uint32_t FColor = 0;
  TClockPosition FPosition = cpTopLeft;
  int32_t FWidth = 100, FHeight = 100;
};

}  // namespace lumi
