/*
 * Composes GIF frames on a canvas by elapsed time and passes finished canvases to the renderer
 * through a back buffer. Reset paints frame 0 and sets the first due time; AdvanceTo then
 * disposes, paints and moves the due time on until it lies ahead of the clock or the plays run
 * out. With a thread, Execute drives the animator and Latch only swaps buffers; without one, Latch
 * drives the animator too. FLock guards the back buffer and the flags.
 */
#include "objects/uGifPainter.h"

#include <algorithm>
#include <chrono>

#include "core/uTickClock.h"

namespace lumi {

// ---- TGifAnimator ----

void TGifAnimator::Reset(const TGifImage& gif, int32_t percent, TColor32 key) {
  FGif = &gif;
  FPercent = std::clamp(percent, 0, 1000);
  FKey = key;
  FCanvas.SetSize(gif.Width, gif.Height);
  FCanvas.Clear(key);
  FFrame = 0;
  if (!gif.Frames.empty()) PaintFrame(0);
  // Turns the file's count into plays still to come: no extension (-1) gives 0, forever (0) gives
  // -1, and 3 stays 3, which makes four plays in all.
  FLoopsLeft = gif.LoopCount < 0 ? 0 : gif.LoopCount == 0 ? -1 : gif.LoopCount;
  FLoopLength = 0;
  for (size_t i = 0; i < gif.Frames.size(); ++i) FLoopLength += FrameDuration(i);
  // With percent 0 or a single frame nothing is ever due, so AdvanceTo leaves the canvas alone.
  FDue = FPercent > 0 && gif.Frames.size() > 1 ? FrameDuration(0) : -1;
}

int64_t TGifAnimator::FrameDuration(size_t i) const {
  if (FPercent <= 0) return 0;
  // Delays of 0 or 1 hundredth are taken as 100 ms, as browsers do: such files were made
  // for players that could not go faster.
  const int32_t cs = FGif->Frames[i].DelayCs;
  const int64_t ms = cs <= 1 ? 100 : int64_t{cs} * 10;
  // A delay of 1 at 250 percent gives 100 * 100 / 250 = 40 ms. The floor of 1 ms makes the due
  // time move forward with every frame, so the loop in AdvanceTo ends.
  return std::max<int64_t>(1, ms * 100 / FPercent);
}

bool TGifAnimator::AdvanceTo(int64_t elapsedMs) {
  bool changed = false;
  const size_t n = FGif ? FGif->Frames.size() : 0;
  while (FDue >= 0 && elapsedMs >= FDue) {
    if (FFrame + 1 < n) {
      // The old frame's area must be cleared or restored before the next frame is painted over it,
      // and before PaintFrame overwrites FSaved.
      Dispose(FFrame);
      PaintFrame(++FFrame);
      FDue += FrameDuration(FFrame);
      changed = true;
      continue;
    }
    if (FLoopsLeft == 0) {  // the last play ends on its last frame
      FDue = -1;
      break;
    }
    if (FLoopsLeft > 0) --FLoopsLeft;
    // Every loop starts from a cleared canvas, so whole loops far behind can be skipped.
    if (FLoopLength > 0 && elapsedMs - FDue >= FLoopLength) {
      // With two 100 ms frames, FDue is 200 at the end of the first play. At 650 ms k is 450 / 200
      // = 2, FDue becomes 600, and frame 0 is then due to end at 700. A finite count limits k to
      // the plays left.
      int64_t k = (elapsedMs - FDue) / FLoopLength;
      if (FLoopsLeft >= 0) {
        k = std::min(k, FLoopsLeft);
        FLoopsLeft -= k;
      }
      FDue += k * FLoopLength;
    }
    FCanvas.Clear(FKey);
    FFrame = 0;
    PaintFrame(0);
    FDue += FrameDuration(0);
    changed = true;
  }
  return changed;
}

void TGifAnimator::PaintFrame(size_t i) {
  const TGifFrame& f = FGif->Frames[i];
  const std::vector<TGifColor>& colors = f.LocalColors.empty() ? FGif->GlobalColors : f.LocalColors;
  const int x0 = std::max(0, f.Left), x1 = std::min(FCanvas.Width(), f.Left + f.Width);
  const int y0 = std::max(0, f.Top), y1 = std::min(FCanvas.Height(), f.Top + f.Height);
  // Saved before painting, clipped to the canvas, row by row; Dispose computes the same rectangle
  // and reads the rows back in that order.
  if (f.Disposal == 3) {
    FSaved.clear();
    for (int y = y0; y < y1; ++y) FSaved.insert(FSaved.end(), FCanvas.ScanLine(y) + x0, FCanvas.ScanLine(y) + std::max(x0, x1));
  }
  const int ncolors = static_cast<int>(colors.size());
  const int trans = f.Transparent ? f.TransparentIndex : -1;
  for (int y = y0; y < y1; ++y) {
    // Shifted by Left so that canvas column x indexes the row directly: with Left 10, x = 12 reads
    // the frame's column 2.
    const uint8_t* src = f.Indices.data() + static_cast<size_t>(y - f.Top) * f.Width - f.Left;
    TColor32* dst = FCanvas.ScanLine(y);
    for (int x = x0; x < x1; ++x) {
      const int c = src[x];
      if (c == trans || c >= ncolors) continue;  // transparent: the canvas shows through
      const TGifColor& g = colors[static_cast<size_t>(c)];
      dst[x] = 0xFF000000u | (TColor32(g.R) << 16) | (TColor32(g.G) << 8) | g.B;
    }
  }
}

void TGifAnimator::Dispose(size_t i) {
  const TGifFrame& f = FGif->Frames[i];
  if (f.Disposal != 2 && f.Disposal != 3) return;
  const int x0 = std::max(0, f.Left), x1 = std::min(FCanvas.Width(), f.Left + f.Width);
  const int y0 = std::max(0, f.Top), y1 = std::min(FCanvas.Height(), f.Top + f.Height);
  if (x0 >= x1) return;
  size_t k = 0;
  for (int y = y0; y < y1; ++y) {
    TColor32* row = FCanvas.ScanLine(y);
    if (f.Disposal == 2) {
      std::fill(row + x0, row + x1, FKey);
    } else if (k + static_cast<size_t>(x1 - x0) <= FSaved.size()) {
      std::copy(FSaved.begin() + static_cast<ptrdiff_t>(k), FSaved.begin() + static_cast<ptrdiff_t>(k + (x1 - x0)), row + x0);
      k += static_cast<size_t>(x1 - x0);
    }
  }
}

// ---- TGifPainter ----

TGifPainter::~TGifPainter() { Stop(); }

void TGifPainter::Start(const TGifImage& gif, int32_t percent, TColor32 key, bool threaded) {
  // The previous thread works on FAnimator, so it has to be joined before Reset changes it.
  Stop();
  FAnimator.Reset(gif, percent, key);
  {
    std::lock_guard<std::mutex> l(FLock);
    FBack.Assign(FAnimator.Canvas());
    FNewFrame = true;
    FStopping = false;
    FThreaded = threaded;
    FStartTick = GetTickCount();
  }
  if (threaded) FThread = std::thread([this] { Execute(); });
}

void TGifPainter::Stop() {
  {
    // Set under the lock, so the thread cannot miss the wake-up between testing the flag and
    // starting to wait.
    std::lock_guard<std::mutex> l(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TGifPainter::Latch(TBitmap32& bmp) {
  std::lock_guard<std::mutex> l(FLock);
  if (!FThreaded && !FStopping) {
    // Offline: the frame follows the tick clock of the renderer.
    if (FAnimator.AdvanceTo(static_cast<int32_t>(GetTickCount() - FStartTick))) {
      FBack.Assign(FAnimator.Canvas());
      FNewFrame = true;
    }
  }
  // On a size mismatch the new frame stays pending. After a swap FBack holds the old pixels, which
  // the next Assign replaces as a whole.
  if (!FNewFrame || bmp.Width() != FBack.Width() || bmp.Height() != FBack.Height()) return;
  bmp.SwapPixels(FBack);
  FNewFrame = false;
}

void TGifPainter::Execute() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> l(FLock);
  while (!FStopping) {
    const int64_t due = FAnimator.NextDue();
    if (due < 0) {
      // Nothing more to paint, so the thread sleeps until Stop wakes it.
      FWake.wait(l, [this] { return FStopping; });
      break;
    }
    if (FWake.wait_until(l, start + std::chrono::milliseconds(due), [this] { return FStopping; })) break;
    // Painting runs unlocked so Latch need not wait for it; in threaded mode Latch does not touch
    // the animator.
    l.unlock();
    const auto now = std::chrono::steady_clock::now();
    const bool changed = FAnimator.AdvanceTo(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
    l.lock();
    if (changed) {
      // Copied under the lock: the renderer swaps only whole frames.
      FBack.Assign(FAnimator.Canvas());
      FNewFrame = true;
    }
  }
}

}  // namespace lumi
