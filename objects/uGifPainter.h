#pragma once
// Paints a GIF's animation. TGifAnimator composes the frames on a canvas the way the GIF
// format says (transparent pixels keep what the canvas holds, disposal 2 clears a frame's
// area to the key colour, 3 restores what was there before it; the canvas is cleared to
// the key colour at the start of every loop) and plays them at a percentage of their own
// speed on a millisecond clock it is given. TGifPainter runs an animator on a thread of its
// own and hands each finished frame to the renderer through a back buffer swapped under a
// lock, so the renderer never reads pixels that are being painted; without a thread
// (offline rendering) the renderer's latch advances the animator to the tick clock itself.
//
// Contract: Start and Stop on the main thread while the object's motion thread is paused;
// Latch on the renderer's thread; destroying a painter stops it.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "codecs/uGifImage.h"
#include "core/uBitmap32.h"

namespace lumi {

class TGifAnimator {
public:
  // gif must outlive the animator; percent 0 holds the first frame.
  void Reset(const TGifImage& gif, int32_t percent, TColor32 key);
  // Paints every frame that is due at `elapsedMs` since the start; answers whether the
  // canvas changed.
  bool AdvanceTo(int64_t elapsedMs);
  // Milliseconds since the start at which the next frame is due (-1: none).
  int64_t NextDue() const { return FDue; }
  const TBitmap32& Canvas() const { return FCanvas; }
  // Shown duration of frame i in ms at the set speed.
  int64_t FrameDuration(size_t i) const;

private:
  void PaintFrame(size_t i);
  void Dispose(size_t i);

  const TGifImage* FGif = nullptr;
  int32_t FPercent = 100;
  TColor32 FKey = 0;
  TBitmap32 FCanvas;
  std::vector<TColor32> FSaved;  // area under a frame with disposal 3
  size_t FFrame = 0;             // the frame on the canvas
  int64_t FLoopsLeft = 0;        // further plays after this one; -1 forever
  int64_t FDue = -1;
  int64_t FLoopLength = 0;
};

class TGifPainter {
public:
  ~TGifPainter();
  // Starts painting gif at percent of its speed; threaded: on a thread of its own, else
  // the latch advances it to the tick clock.
  void Start(const TGifImage& gif, int32_t percent, TColor32 key, bool threaded);
  void Stop();
  // Swaps the newest finished frame into bmp (same size) when there is one.
  void Latch(TBitmap32& bmp);

private:
  void Execute();

  TGifAnimator FAnimator;
  std::mutex FLock;
  std::condition_variable FWake;
  TBitmap32 FBack;
  bool FNewFrame = false;
  bool FStopping = false;
  bool FThreaded = false;
  uint32_t FStartTick = 0;
  std::thread FThread;
};

}  // namespace lumi
