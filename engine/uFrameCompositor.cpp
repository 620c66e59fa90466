#include "engine/uFrameCompositor.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace lumi {

void TFrameCompositor::Start(int width, int height, bool overlaysMayPlay) {
  FWidth = width;
  FHeight = height;
  // A new start is rendered in memory of the compositor's own; the output takes the frame
  // at the end.
  if (FResult.IsView()) FResult.Detach();
  if (FComposedFrame.IsView()) FComposedFrame.Detach();
  FResult.SetSize(FWidth, FHeight);
  FState.Water = TWaterAt::Result;
  // The first frame is composed before the picture is copied in again; without the
  // picture here its dry land would be black.
  CopyPixels(*FImage, FResult);
  // Weather switched on after the start shows this frame until the next one.
  if (overlaysMayPlay) {
    FComposedFrame.SetSize(FWidth, FHeight);
    CopyPixels(*FImage, FComposedFrame);
  }
}

void TFrameCompositor::Restart(const TOverlayInputs& in) {
  for (TOverlay* o : FOverlays) o->Init(in, FWidth, FHeight);
  FState.Shown = TShown::Nothing;
  FLastDamage.clear();
  FSaveUnder.clear();
}

void TFrameCompositor::FirstFrameShown() {
  WaterFromPicture();
  FState.Shown = TShown::Nothing;
  ApplyOutput(false);
}

bool TFrameCompositor::HasOverlays(const TOverlayInputs& in) const {
  return std::any_of(FOverlays.begin(), FOverlays.end(), [&in](const TOverlay* o) { return o->Active(in); });
}

TBitmap32& TFrameCompositor::Result() {
  if (FState.Water == TWaterAt::Composed) {
    CopyWaterToResult();
    FState.Water = TWaterAt::ComposedAndCopy;
  }
  return FResult;
}

void TFrameCompositor::SetOutput(TBitmap32* out, bool kept) {
  FOutBits = out ? out->Bits() : nullptr;
  FOutW = out ? out->Width() : 0;
  FOutH = out ? out->Height() : 0;
  FOutStride = out ? out->Stride() : 0;
  ApplyOutput(kept);
}

void TFrameCompositor::ApplyOutput(bool kept) {
  if (FImage == nullptr || FWidth <= 0 || FHeight <= 0) return;
  const bool fits = FOutBits != nullptr && FOutW == FWidth && FOutH == FHeight;
  TColor32* bits = fits ? FOutBits : nullptr;
  // The composed frame when overlays may play (Start sized it), else the water frame.
  const bool composed = FComposedFrame.Width() == FWidth && FComposedFrame.Height() == FHeight;
  TBitmap32& frame = composed ? FComposedFrame : FResult;
  const bool same = bits ? frame.IsView() && frame.Bits() == bits && frame.Stride() == FOutStride : !frame.IsView();
  if (same && (kept || !bits)) return;
  if (composed) {
    // The water frame, when it lives in the composed frame, goes along from memory of the
    // compositor's own into the output; pixels it leaves may be gone, and it starts again
    // from the picture (Result is the compositor's own memory here).
    const bool waterInAdv = FState.Water != TWaterAt::Result;
    if (FResult.IsView()) OwnResult();
    if (waterInAdv && !FComposedFrame.IsView() && bits) {
      TBitmap32 view;
      view.Attach(bits, FWidth, FHeight, FOutStride);
      CopyPixels(FComposedFrame, view);
      FComposedFrame.SwapPixels(view);
    } else {
      if (waterInAdv) WaterFromPicture();
      if (bits) FComposedFrame.Attach(bits, FWidth, FHeight, FOutStride);
      else if (FComposedFrame.IsView()) {
        FComposedFrame.Detach();
        FComposedFrame.SetSize(FWidth, FHeight);
      }
    }
    WholeNext();
    return;
  }
  // The water frame itself: pixels it keeps from frame to frame go along when it still
  // has them in memory of its own, else it starts again from the picture (the earlier
  // output may be gone).
  if (bits) {
    TBitmap32 view;
    view.Attach(bits, FWidth, FHeight, FOutStride);
    if (!FResult.IsView()) CopyPixels(FResult, view);
    else CopyPixels(*FImage, view);
    FResult.SwapPixels(view);
  } else {
    FResult.Detach();
    FResult.SetSize(FWidth, FHeight);
    CopyPixels(*FImage, FResult);
  }
  WholeNext();
}

void TFrameCompositor::OwnResult() {
  TBitmap32 own(FResult);  // a copy owns its pixels
  FResult.SwapPixels(own);
}

void TFrameCompositor::BeforeMaskChange() {
  if (FState.Water != TWaterAt::Result && !FLastDamage.empty()) {
    RestoreUnder(FComposedFrame);
    FLastDamage.clear();
    FSaveUnder.clear();
    WholeNext();
  }
}

bool TFrameCompositor::PictureChanged() {
  if (FImage == nullptr || FResult.Empty() || FImage->Width() != FWidth || FImage->Height() != FHeight) return false;
  // Shown as it stands until the next frame, which is composed from the picture.
  if (FState.Water != TWaterAt::Result) WaterFromPicture();
  else CopyPixels(*FImage, FResult);
  WholeNext();
  return true;
}

void TFrameCompositor::CopyWaterToResult() {
  CopyPixels(FComposedFrame, FResult);
  RestoreUnder(FResult);
}

void TFrameCompositor::WaterFromPicture() {
  CopyPixels(*FImage, FResult);
  FState.Water = TWaterAt::Result;
  // A water pass over a new frame writes every run again.
  FState.Shown = TShown::Nothing;
  FLastDamage.clear();
  FSaveUnder.clear();
}

void TFrameCompositor::AllChanged() { FChanged.assign(1, TRect{0, 0, FWidth, FHeight}); }

TBitmap32& TFrameCompositor::BeginFrame(const TOverlayInputs& in) {
  bool overlays = false;
  for (size_t i = 0; i < FOverlays.size(); ++i) overlays |= FActive[i] = FOverlays[i]->Active(in);
  if (!overlays) {
    // The water frame moves back into Result, shown as it is.
    if (FState.Water == TWaterAt::Composed) CopyWaterToResult();
    FState.Water = TWaterAt::Result;
    return FResult;
  }
  if (FComposedFrame.Width() != FWidth || FComposedFrame.Height() != FHeight) {
    // Overlays that came after the start: the composed frame takes the output over from
    // the water frame, which keeps its pixels in memory of its own.
    if (FResult.IsView()) OwnResult();
    FComposedFrame.SetSize(FWidth, FHeight);
    ApplyOutput(false);
  }
  if (FState.Water == TWaterAt::Result) {
    // The water frame moves into the composed frame, whole.
    CopyPixels(FResult, FComposedFrame);
    FLastDamage.clear();
    FSaveUnder.clear();
    WholeNext();
  } else {
    // What the overlays covered goes back to the water frame where the water pass keeps
    // pixels; the rows without water follow once the overlays are prepared.
    RestoreUnder(FComposedFrame, rrWet, nullptr, true);
    GroupPending();
  }
  FState.Water = TWaterAt::Composed;
  return FComposedFrame;
}

template <class Fn>
void TFrameCompositor::WetPieces(int y, int l, int r, Fn&& fn) const {
  // The pixel rule may write columns without water (and other rows): then only the
  // save-under knows.
  if (!FPass.SourcesKnown()) {
    fn(l, r, nullptr, 0, nullptr);
    return;
  }
  const TMaskRuns& runs = FTables.Runs();
  const TColor32* picture = FImage->ScanLine(y);
  int x = l;
  for (const TMaskRun& run : runs.Row(y)) {
    if (run.X1 <= x) continue;
    if (run.X0 >= r) break;
    if (run.X0 > x) fn(x, run.X0, picture, 0, nullptr);
    x = std::max(x, run.X0);
    const int e = std::min(run.X1, r);
    const TRunSource& src = FPass.Source(runs.Index(run));
    if (src.Whole) fn(x, e, src.Src, src.Dx, &run);
    else fn(x, e, nullptr, 0, &run);
    x = e;
  }
  if (x < r) fn(x, r, picture, 0, nullptr);
}

void TFrameCompositor::RestoreUnder(TBitmap32& frame, TRestoreRows rows, const TOverlay* taker, bool defer) {
  const TColor32* saved = FSaveUnder.data();
  for (const TRect& r : FLastDamage) {
    const size_t w = Ix(r.Right - r.Left);
    for (int y = r.Top; y < r.Bottom; ++y) {
      if (FTables.Wet(y)) {
        // After the water pass (rrDry) the run sources are this frame's: the rows with
        // water were put back before it.
        if (rows == rrDry) continue;
        TColor32* dst = frame.ScanLine(y);
        WetPieces(y, r.Left, r.Right, [&](int x0, int x1, const TColor32* from, int64_t shift, const TMaskRun* run) {
          const size_t n = Ix(x1 - x0);
          if (from && run && defer) {
            FPending.push_back(TPending{FTables.Runs().Index(*run), y, x0, x1, from, shift});
          } else if (from) {
            std::memcpy(dst + x0, from + (x0 - shift), n * sizeof(TColor32));
          } else {
            std::memcpy(dst + x0, saved, n * sizeof(TColor32));
            saved += n;
          }
        });
        continue;
      }
      if (rows == rrWet) continue;
      const TColor32* src = FImage->ScanLine(y);
      TColor32* dst = frame.ScanLine(y);
      const TColumnSpan t = taker ? taker->Taken(y) : TColumnSpan{};
      if (t.X0 >= t.X1 || t.X1 <= r.Left || t.X0 >= r.Right) {
        std::memcpy(dst + r.Left, src + r.Left, w * sizeof(TColor32));
        continue;
      }
      // The taking overlay puts the picture back under its span itself.
      if (t.X0 > r.Left) std::memcpy(dst + r.Left, src + r.Left, Ix(t.X0 - r.Left) * sizeof(TColor32));
      if (t.X1 < r.Right) std::memcpy(dst + t.X1, src + t.X1, Ix(r.Right - t.X1) * sizeof(TColor32));
    }
  }
}

void TFrameCompositor::GroupPending() {
  if (FPending.empty()) return;
  const size_t runs = FTables.Runs().Count();
  FPendingCount.assign(runs, 0);
  FPendingAt.resize(runs);
  for (const TPending& p : FPending) ++FPendingCount[p.Run];
  uint32_t at = 0;
  for (size_t i = 0; i < runs; ++i) {
    FPendingAt[i] = at;
    at += FPendingCount[i];
  }
  FPendingByRun.resize(FPending.size());
  for (const TPending& p : FPending) FPendingByRun[FPendingAt[p.Run]++] = p;
  for (size_t i = 0; i < runs; ++i) FPendingAt[i] -= FPendingCount[i];
}

void TFrameCompositor::BeforeRun(const TMaskRun& run, bool skip) {
  if (FPending.empty()) return;
  const size_t i = FTables.Runs().Index(run);
  const uint32_t n = std::exchange(FPendingCount[i], 0);
  if (skip) return;
  const TPending* const first = FPendingByRun.data() + FPendingAt[i];
  for (const TPending& p : std::span(first, n))
    std::memcpy(FComposedFrame.ScanLine(p.Y) + p.X0, p.From + (p.X0 - p.Shift), Ix(p.X1 - p.X0) * sizeof(TColor32));
}

void TFrameCompositor::SaveUnder() {
  size_t area = 0;
  for (const TRect& r : FDamage)
    for (int y = r.Top; y < r.Bottom; ++y)
      if (FTables.Wet(y))
        WetPieces(y, r.Left, r.Right, [&](int x0, int x1, const TColor32* from, int64_t, const TMaskRun*) {
          if (!from) area += Ix(x1 - x0);
        });
  FSaveUnder.resize(area);
  TColor32* save = FSaveUnder.data();
  for (const TRect& r : FDamage)
    for (int y = r.Top; y < r.Bottom; ++y) {
      if (!FTables.Wet(y)) continue;
      const TColor32* row = FComposedFrame.ScanLine(y);
      WetPieces(y, r.Left, r.Right, [&](int x0, int x1, const TColor32* from, int64_t, const TMaskRun*) {
        if (from) return;
        std::memcpy(save, row + x0, Ix(x1 - x0) * sizeof(TColor32));
        save += x1 - x0;
      });
    }
}

void TFrameCompositor::Compose(const TOverlayInputs& in, uint32_t elapsed) {
  FChanged.clear();
  const TShown shown = std::exchange(FState.Shown, TShown::Nothing);
  if (FState.Water == TWaterAt::Result) {
    // The water frame itself is shown: its rows are what changed, unless something else
    // was shown before.
    if (shown != TShown::Water) AllChanged();
    else
      for (const TRowSpan& s : FPass.WrittenRows()) FChanged.push_back(TRect{0, s.Y0, FWidth, s.Y1});
    FState.Shown = TShown::Water;
    return;
  }
  if (shown != TShown::Composed) {
    AllChanged();
  } else {
    for (const TRowSpan& s : FPass.WrittenRows()) FChanged.push_back(TRect{0, s.Y0, FWidth, s.Y1});
    FChanged.insert(FChanged.end(), FLastDamage.begin(), FLastDamage.end());
  }
  FDamage.clear();
  for (size_t i = 0; i < FOverlays.size(); ++i)
    if (FActive[i]) {
      FOverlays[i]->Prepare(in, elapsed);
      FOverlays[i]->Damage(FDamage);
    }
  // Clipped to the frame, so that the save-under, the restore and the present need no
  // further checks.
  std::erase_if(FDamage, [this](TRect& r) {
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, FWidth);
    r.Bottom = std::min(r.Bottom, FHeight);
    return r.Left >= r.Right || r.Top >= r.Bottom;
  });
  // In the rows without water the frame under the overlays is the picture: the first
  // overlay drawn may copy it under itself as it blends (nothing lies between it and the
  // water frame), and the rest of what the last frame's overlays covered comes back from
  // it here.
  TOverlay* taker = nullptr;
  for (size_t i = 0; i < FOverlays.size(); ++i)
    if (FActive[i]) {
      if (FOverlays[i]->TakeCleanRows(FTables.CleanRows(), in)) taker = FOverlays[i];
      break;
    }
  RestoreUnder(FComposedFrame, rrDry, taker);
  // What lies under the overlays now is the water frame: kept for the next frame.
  SaveUnder();
  for (size_t i = 0; i < FOverlays.size(); ++i)
    if (FActive[i]) FOverlays[i]->Draw(FComposedFrame, in);
  if (FChanged.size() != 1 || FChanged[0] != TRect{0, 0, FWidth, FHeight})
    FChanged.insert(FChanged.end(), FDamage.begin(), FDamage.end());
  FLastDamage.swap(FDamage);
  FState.Shown = TShown::Composed;
}

}  // namespace lumi
