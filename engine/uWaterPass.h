#pragma once
// TWaterPass: renders the water rows of a frame, run by run (engine/uMaskRuns.h), from the
// water tables (engine/uWaterTables.h) and the wave values of the row
// (engine/uWaveModel.h): a run whose vertical phase follows the column goes to the column
// renderer and its kernels (engine/uColumnRenderer.h), a run without distortion is a
// masked copy of one (shifted) source row, the others follow the pixel-by-pixel rule.
//
// Contract. Owned by TAnimEngine, engine thread only. A frame: Render(frame, whole, hook)
// after the wave model's BeginFrame; it moves the wave model down the rows (Row(y) before
// row y is rendered). Row renders one row on its own into the last frame given, with the
// wave model's values as they stand, and the next frame then writes every run again. SourcesStale whenever the tables or the frame's
// pixels changed behind the pass's back (a new start, picture, mask, mirror, distortion);
// Resize when the width may have changed. Allocates nothing per frame.
//
// Run sources. A run copied from one source row keeps those pixels from frame to frame;
// when the next frame gives it the same source row (most rows of a slow or gentle wave) it
// is left as it is. That holds while the frame keeps its pixels and the tables stay (no
// SourcesStale, the same frame, not whole) and no run writes into rows of others (the
// distortion's pixel rule does: with it every run is written every frame). The caller
// learns from Source which runs hold a whole row copy, and from WrittenRows which rows
// changed.
//
// The hook, when given, is called once before the pass writes or leaves each run (with
// skip when the run is about to be written whole): the compositor puts back there what it
// deferred of the run's pixels (engine/uFrameCompositor.h). The pass knows nothing else of
// who calls it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uTypes.h"
#include "engine/uColumnRenderer.h"
#include "engine/uMaskRuns.h"
#include "engine/uWaterTables.h"
#include "engine/uWaveModel.h"

namespace lumi {

class TRunHook {
public:
  virtual ~TRunHook() = default;
  // Before run is written or left as it is; skip: the whole run is about to be written.
  virtual void BeforeRun(const TMaskRun& run, bool skip) = 0;
};

// Where the pixels of a run came from in the last pass.
struct TRunSource {
  const TColor32* Src = nullptr;  // the source row; null: not a row copy
  int64_t Dx = 0;                 // its shift: column x of the run came from Src[x - Dx]
  bool Whole = false;             // every column of the run came from there
};

class TWaterPass {
public:
  TWaterPass(const TWaterTables& tables, TWaveModel& waves) : FTables(tables), FWaves(waves) {}

  void Resize(int width) { FColumns.Resize(width); }
  void SourcesStale() { FSources = TSources::Stale; }

  // Every row of frame; whole: every pixel of frame counts as new (nothing may be left as
  // it is).
  void Render(TBitmap32& frame, bool whole, TRunHook* hook);
  void Row(int y) { RenderRow(y); }

  // The rows the last pass changed.
  const std::vector<TRowSpan>& WrittenRows() const;
  // Whether Source tells of every run (no pixel rule wrote into rows of others).
  bool SourcesKnown() const { return !FPixelRule && FRunSources.size() == FTables.Runs().Count(); }
  const TRunSource& Source(size_t run) const { return FRunSources[run]; }

private:
  void Begin(TBitmap32& frame, bool whole, TRunHook* hook);
  void RenderRow(int y);
  void RenderRunGeneric(int y, const TMaskRun& run);
  // These two answer whether they wrote the run (a row copy whose source stayed the same
  // is left as it is).
  bool RenderRunColumn(int y, const TMaskRun& run);
  bool RenderRunRow(int y, const TMaskRun& run);
  void Hook(const TMaskRun& run, bool skip) {
    if (FHook) FHook->BeforeRun(run, skip);
  }

  const TWaterTables& FTables;
  TWaveModel& FWaves;
  TColumnRenderer FColumns;
  TBitmap32* FFrame = nullptr;
  TRunHook* FHook = nullptr;
  std::vector<TRunSource> FRunSources;      // per run of the tables' runs
  const TColor32* FSourcesFrame = nullptr;  // the pixels they were written into
  // What the run sources are worth.
  enum class TSources {
    Stale,     // nothing: the next pass writes every run
    Kept,      // they tell the frame FSourcesFrame as the last pass left it
    Following  // a pass is running and keeps them up to date
  };
  TSources FSources = TSources::Stale;
  bool FPixelRule = false;  // the last pass had runs of the pixel rule
  std::vector<TRowSpan> FWrittenSpans;  // the rows this pass wrote
};

}  // namespace lumi
