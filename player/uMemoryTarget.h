#pragma once
// TMemoryTarget: the play target without a display, for tests and offline runs. Each
// frame presented is kept (written there through FrameBuffer, or copied; OnFrame sees it
// first). Calls as for every target (player/uPlayTarget.h), on the thread that runs the
// player window.
#include <functional>
#include <string>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "player/uPlayTarget.h"

namespace lumi {

// Alive turns false once frameLimit frames were presented (0: never).
class TMemoryTarget final : public TPlayTarget {
public:
  TMemoryTarget(int width, int height, int frameLimit = 0)
      : FWidth(width), FHeight(height), FLimit(frameLimit) {}

  std::function<void(const TBitmap32& frame)> OnFrame;
  const TBitmap32& LastFrame() const { return FLast; }
  int Frames() const { return FFrames; }
  const TPlayInfo& Info() const { return FInfo; }

  std::string Create(const std::string&) override { return {}; }
  TFitRule FitRule() const override {
    const int w = FWidth, h = FHeight;
    return [w, h](int, int) { return TFitSize{w, h}; };
  }
  void StartPlay(const TPlayInfo& info) override { FInfo = info; }
  bool InputEnds() const override { return false; }
  bool PollEvent(TTargetEvent&) override { return false; }
  bool WaitEvent(TTargetEvent&, int) override { return false; }
  bool Alive() override { return FLimit == 0 || FFrames < FLimit; }
  TFrameBuffer FrameBuffer(int w, int h) override {
    if (w != FWidth || h != FHeight) return {};
    const bool kept = FLent && FLast.Width() == w && FLast.Height() == h;
    FLast.SetSize(w, h);
    FLent = true;
    return {&FLast, kept};
  }
  void Present(const TBitmap32& frame, const std::vector<TRect>*) override {
    if (OnFrame) OnFrame(frame);
    if (frame.Bits() != FLast.Bits()) {
      FLast.Assign(frame);
      FLent = false;
    }
    ++FFrames;
  }
  void PresentStill(const TBitmap32* picture) override {
    if (picture) FLast.Assign(*picture);
    else FLast.SetSize(0, 0);
    FLent = false;
  }
  bool NeedsRepaint() override { return false; }
  int Width() override { return FWidth; }
  int Height() override { return FHeight; }

private:
  int FWidth, FHeight, FLimit;
  int FFrames = 0;
  bool FLent = false;  // FLast holds the frame the engine wrote there
  TPlayInfo FInfo;
  TBitmap32 FLast;
};

}  // namespace lumi
