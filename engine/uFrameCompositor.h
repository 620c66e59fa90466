#pragma once
// TFrameCompositor: where the frame lives and how the overlays go onto it. It owns the
// water frame (Result) and the composed frame (ComposedFrame), places the one shown in the
// caller's pixels (SetOutput), and composes the overlays (engine/uOverlay.h) over the
// water without copying the frame: what the overlays cover is kept (the save-under) and
// put back before the next frame, and the rectangles that changed are reported.
//
// Contract. Owned by TAnimEngine, engine thread only; it reads the water tables
// (engine/uWaterTables.h) and what the last water pass wrote (engine/uWaterPass.h) and
// draws the overlays it is given, in their order. A start: Start (the frame's size and
// the picture), then, once the tables are ready, Restart (the overlays' Init), the first
// frame, and FirstFrameShown. A frame:
//   BeginFrame(in)   the frame the water pass writes into: the composed frame when an
//                    overlay is active, with what the last overlays covered put back in
//                    the rows with water, except the pieces of whole row copies, which are
//                    deferred to the pass's hook (Hook, null when none are)
//   (the water pass, with Hook(); then EndPass)
//   Compose(in, ms)  each active overlay's Prepare and Damage, the clean rows offered to
//                    the first one drawn, the rest of what the last overlays covered put
//                    back in the rows without water, the save-under of what lies under
//                    this frame's damage in the rows with water, every Draw, and the
//                    changed rectangles.
// The save-under holds only what nothing else holds: without water that is the picture,
// and a run of water copied whole from one source row is that row.
// BeforeMaskChange must run before the tables' runs change (the save-under follows them).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "engine/uMaskRuns.h"
#include "engine/uOverlay.h"
#include "engine/uWaterPass.h"
#include "engine/uWaterTables.h"

namespace lumi {

// Where the water frame lives, and what was shown last.
enum class TWaterAt {
  Result,          // in Result, which is the frame shown
  Composed,        // in ComposedFrame and the save-under
  ComposedAndCopy  // there, and Result holds a copy of it (Result() was asked)
};
enum class TShown {
  Nothing,   // nothing the next frame could build on: it is presented whole
  Water,     // Result
  Composed   // ComposedFrame
};
struct TFrameState {
  TWaterAt Water = TWaterAt::Result;
  TShown Shown = TShown::Nothing;
};

class TFrameCompositor final : public TRunHook {
public:
  static constexpr size_t kOverlays = 3;
  TFrameCompositor(const TWaterTables& tables, const TWaterPass& pass, const std::array<TOverlay*, kOverlays>& overlays)
      : FTables(tables), FPass(pass), FOverlays(overlays) {}

  // The picture the water frame starts from (the project's).
  void SetPicture(const TBitmap32* picture) { FImage = picture; }
  // A new start at width x height, rendered in memory of the compositor's own with the
  // picture in it; the composed frame too when overlaysMayPlay.
  void Start(int width, int height, bool overlaysMayPlay);
  // Every overlay's Init for the frame's size; nothing of the last start is kept under
  // them.
  void Restart(const TOverlayInputs& in);
  // After the first frame: it stays shown, the water frame starts from the picture, and
  // the frame goes to the output.
  void FirstFrameShown();
  // See TAnimEngine::SetOutput.
  void SetOutput(TBitmap32* out, bool kept);
  void BeforeMaskChange();
  // The next frame is presented whole.
  void WholeNext() { FState.Shown = TShown::Nothing; }
  bool Whole() const { return FState.Shown == TShown::Nothing; }
  // The picture changed: the water frame starts from it again. False (nothing done) when
  // there is no frame of the picture's size.
  bool PictureChanged();

  TBitmap32& BeginFrame(const TOverlayInputs& in);
  TRunHook* Hook() { return FPending.empty() ? nullptr : this; }
  void EndPass() { FPending.clear(); }
  void Compose(const TOverlayInputs& in, uint32_t elapsed);
  // Puts back the deferred pieces of run (or, with skip, drops them), once.
  void BeforeRun(const TMaskRun& run, bool skip) override;

  bool HasOverlays(const TOverlayInputs& in) const;
  TBitmap32& Result();
  TBitmap32& ComposedFrame() { return FComposedFrame; }
  const std::vector<TRect>& ChangedRects() const { return FChanged; }
  const std::vector<TRect>& OverlayRects() const { return FLastDamage; }

private:
  enum TRestoreRows { rrAll, rrWet, rrDry };
  // A piece of a whole row copy that the overlays covered, to be put back from its source
  // row unless the water pass writes the whole run again.
  struct TPending {
    size_t Run;
    int32_t Y, X0, X1;
    const TColor32* From;
    int64_t Shift;
  };

  // The water frame into Result from ComposedFrame and the save-under.
  void CopyWaterToResult();
  // Puts the water frame back into frame under FLastDamage: in every row, in the rows with
  // water (before the water pass, which keeps some of their pixels from frame to frame),
  // or in the rows without (after it), there leaving out the spans taker took. With
  // defer, the pieces of whole row copies are not put back but kept in FPending: the
  // water pass puts them back only where it leaves the run as it was.
  void RestoreUnder(TBitmap32& frame, TRestoreRows rows = rrAll, const TOverlay* taker = nullptr, bool defer = false);
  void GroupPending();
  // Keeps the composed frame's pixels under FDamage (the water frame, before any Draw)
  // where nothing else holds them.
  void SaveUnder();
  // Columns [l, r) of row y, a row with water, piece by piece: fn(x0, x1, from, shift,
  // run), where from[x - shift] is the water frame's pixel x of the piece, or from is null
  // where only the save-under holds it; run is the piece's run of water (null: none).
  template <class Fn>
  void WetPieces(int y, int l, int r, Fn&& fn) const;
  // The water frame starts again from the picture, in Result.
  void WaterFromPicture();
  void AllChanged();
  // Places the frame shown in the output's pixels or in owned memory.
  void ApplyOutput(bool kept);
  // The water frame back in memory of its own, keeping its pixels (the output is alive).
  void OwnResult();

  const TWaterTables& FTables;
  const TWaterPass& FPass;
  std::array<TOverlay*, kOverlays> FOverlays{};  // in drawing order
  std::array<bool, kOverlays> FActive{};         // which of them this frame draws
  const TBitmap32* FImage = nullptr;
  int FWidth = 0, FHeight = 0;
  TBitmap32 FResult;
  TBitmap32 FComposedFrame;
  TFrameState FState;
  TColor32* FOutBits = nullptr;  // the output SetOutput gave (null: none)
  int FOutW = 0, FOutH = 0, FOutStride = 0;
  std::vector<TRect> FLastDamage;  // where the overlays drew in the last frame
  std::vector<TRect> FDamage;
  // The water frame under FLastDamage, rect by rect, in the rows that hold water (in the
  // others it is the picture).
  std::vector<TColor32> FSaveUnder;
  std::vector<TRect> FChanged;
  std::vector<TPending> FPending;  // as RestoreUnder met them
  // The same pieces grouped by run (a counting sort: a sort by comparison cost more than
  // the pieces): run i's are FPendingByRun[FPendingAt[i] .. + FPendingCount[i]).
  std::vector<TPending> FPendingByRun;
  std::vector<uint32_t> FPendingAt, FPendingCount;
};

}  // namespace lumi
