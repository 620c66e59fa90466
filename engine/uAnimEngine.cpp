#include "engine/uAnimEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "codecs/uMaskCodec.h"
#include "core/uMath.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "engine/uClockOverlay.h"
#include "engine/uObjectOverlay.h"
#include "engine/uWavePhase.h"
#include "engine/uWeatherOverlay.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "project/uZQProject.h"

namespace lumi {

TAnimEngine::TAnimEngine()
    : FObjectOverlay(std::make_unique<TObjectOverlay>()),
      FWeatherOverlay(std::make_unique<TWeatherOverlay>()),
      FClockOverlay(std::make_unique<TClockOverlay>()),
      FOverlays{FObjectOverlay.get(), FWeatherOverlay.get(), FClockOverlay.get()} {
  for (int i = 0; i <= kTurn; ++i) FArrCos[Ix(i)] = std::cos(i * M_PI / 180.0);
}

TAnimEngine::~TAnimEngine() = default;

void TAnimEngine::Start(TProject& project, const TEngineOptions& options) {
  SetProject(&project);
  ShowClock = options.ShowClock;
  Clock().SetPosition(static_cast<TClockPosition>(options.ClockPosition));
  InitRender();
  SetWeatherActive(options.Weather && project.Weather().HasWeather());
}

void TAnimEngine::SetProject(TProject* project) {
  FProject = project;
  FImage = &project->Image();
  FMask = &project->Mask();
  FWaveParams = project->WaveParams();
  FObjects = &project->Objects();
  FMasterSpeed = project->MasterSpeed();
}

TOverlayInputs TAnimEngine::OverlayInputs() const {
  TOverlayInputs in;
  in.Project = FProject;
  in.Objects = FObjects;
  in.ObjectEnabled = ObjectEnabled;
  in.WeatherActive = FWeatherEnable;
  in.ShowClock = ShowClock;
  in.UseTimer = UseTimer;
  in.SeamlessMode = SeamlessMode;
  in.MasterSpeed = FMasterSpeed;
  return in;
}

bool TAnimEngine::HasOverlays() const {
  const TOverlayInputs in = OverlayInputs();
  return std::any_of(FOverlays.begin(), FOverlays.end(), [&in](const TOverlay* o) { return o->Active(in); });
}

TClock& TAnimEngine::Clock() { return FClockOverlay->Clock(); }
TSnow* TAnimEngine::Snow() const { return FWeatherOverlay->Snow(); }
TRain* TAnimEngine::Rain() const { return FWeatherOverlay->Rain(); }

TBitmap32& TAnimEngine::GetRenderResult() { return HasOverlays() ? FAdvResult : Result(); }

TBitmap32& TAnimEngine::Result() {
  if (FWaterInAdv && !FResultCopy) {
    CopyWaterToResult();
    FResultCopy = true;
  }
  return FResult;
}

void TAnimEngine::InitRender() {
  if (FProject == nullptr) return;
  FTick = GetTickCount();
  FWidth = FImage->Width();
  FHeight = FImage->Height();
  // A new start is rendered in memory of the engine's own; the output takes the frame at
  // the end.
  if (FResult.IsView()) FResult.Detach();
  if (FAdvResult.IsView()) FAdvResult.Detach();
  FResult.SetSize(FWidth, FHeight);
  FFrame = &FResult;
  FWaterInAdv = FResultCopy = false;
  // The first frame is composed before the picture is copied in again below; without
  // the picture here its dry land would be black.
  CopyPixels(*FImage, FResult);

  // Weather switched on after InitRender shows this frame until the next RenderNext.
  if (FProject->Weather().WeatherType() > 0 || FObjects->Count() > 0 || ShowClock) {
    FAdvResult.SetSize(FWidth, FHeight);
    CopyPixels(*FImage, FAdvResult);
  }

  Randomize();
  FCounter.fill(0);

  FMirror = false;
  for (const TWaveParam* P : FWaveParams) FMirror = FMirror || P->Mirror();
  if (FMirror) FImgMirror.Assign(*FImage);

  // A mask of another size than the picture (a hand-edited or foreign project) is fitted
  // to the picture so that every table below has the picture's rows and columns.
  FMask = &FProject->Mask();
  if (FMask->Width() != FWidth || FMask->Height() != FHeight) {
    FMaskFit.SetSize(FWidth, FHeight);
    StretchNearest(*FMask, FMaskFit);
    FMask = &FMaskFit;
  }

  FMaskBuff.resize(Ix(FHeight));
  FImgBuff.resize(Ix(FHeight));
  FMirrorBuff.resize(FMirror ? Ix(FHeight) : 0);
  for (int y = 0; y < FHeight; ++y) {
    FMaskBuff[Ix(y)] = FMask->ScanLine(y);
    FImgBuff[Ix(y)] = FImage->ScanLine(y);
    if (FMirror) FMirrorBuff[Ix(y)] = FImgMirror.ScanLine(y);
  }
  if (FMirror) BuildMirror();

  RefreshMask();
  RefreshDistortion();

  const TRect all{0, 0, FWidth, FHeight};
  for (int i = 0; i < FObjects->Count(); ++i) FObjects->Objects(i)->Play(all, FProject->OrgWidth, FProject->OrgHeight);

  const TOverlayInputs in = OverlayInputs();
  for (TOverlay* o : FOverlays) o->Init(in, FWidth, FHeight);
  FShownComposed = false;
  FWholeNext = true;
  FLastDamage.clear();
  FSaveUnder.clear();
  SetWeatherActive(FWeatherEnable);
  RenderNext();
  // The first frame stays shown; the water frame starts from the picture.
  WaterFromPicture();
  FWholeNext = true;
  ApplyOutput(false);
}

void TAnimEngine::SetOutput(TBitmap32* out, bool kept) {
  FOutBits = out ? out->Bits() : nullptr;
  FOutW = out ? out->Width() : 0;
  FOutH = out ? out->Height() : 0;
  FOutStride = out ? out->Stride() : 0;
  ApplyOutput(kept);
}

void TAnimEngine::ApplyOutput(bool kept) {
  if (FProject == nullptr || FWidth <= 0 || FHeight <= 0) return;
  const bool fits = FOutBits != nullptr && FOutW == FWidth && FOutH == FHeight;
  TColor32* bits = fits ? FOutBits : nullptr;
  // The composed frame when overlays may play (InitRender sized it), else the water frame.
  const bool composed = FAdvResult.Width() == FWidth && FAdvResult.Height() == FHeight;
  TBitmap32& frame = composed ? FAdvResult : FResult;
  const bool same = bits ? frame.IsView() && frame.Bits() == bits && frame.Stride() == FOutStride : !frame.IsView();
  if (same && (kept || !bits)) return;
  if (composed) {
    // The water frame, when it lives in the composed frame, goes along from memory of the
    // engine's own into the output; pixels it leaves may be gone, and it starts again
    // from the picture (Result is the engine's own memory here).
    if (FResult.IsView()) OwnResult();
    if (FWaterInAdv && !FAdvResult.IsView() && bits) {
      TBitmap32 view;
      view.Attach(bits, FWidth, FHeight, FOutStride);
      CopyPixels(FAdvResult, view);
      FAdvResult.SwapPixels(view);
    } else {
      if (FWaterInAdv) WaterFromPicture();
      if (bits) FAdvResult.Attach(bits, FWidth, FHeight, FOutStride);
      else if (FAdvResult.IsView()) {
        FAdvResult.Detach();
        FAdvResult.SetSize(FWidth, FHeight);
      }
    }
    FWholeNext = true;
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
  FWholeNext = true;
}

void TAnimEngine::OwnResult() {
  TBitmap32 own(FResult);  // a copy owns its pixels
  FResult.SwapPixels(own);
}

// The end of the stretch of m[x]'s colour that starts at x, at most w.
static inline int SameColourEnd(const TColor32* m, int x, int w) {
  const TColor32 c = m[x];
  int e = x + 1;
  while (e < w && m[e] == c) ++e;
  return e;
}

void TAnimEngine::RefreshMask() {
  // The save-under follows the rows that hold water: the last overlays come off before
  // those rows change.
  if (FWaterInAdv && !FLastDamage.empty()) {
    RestoreUnder(FAdvResult);
    FLastDamage.clear();
    FSaveUnder.clear();
    FWholeNext = true;
  }
  const int W = FWidth, H = FHeight;
  // Every entry is written below; one more past the end, for the column kernel's gathers.
  FMaskBuff2Data.resize(RowStart(H, W) + 1);
  FMaskBuff2.resize(Ix(H));
  FColumns.Resize(W);
  FSMaskY.fill(50000);
  FEMaskY.fill(0);
  FRuns.Begin(H);
  for (int y = 0; y < H; ++y) {
    int16_t* row = FMaskBuff2Data.data() + RowStart(y, W);
    FMaskBuff2[Ix(y)] = row;
    FRuns.StartRow(y);
    const TColor32* m = FMaskBuff[Ix(y)];
    // Stretch by stretch: a mask is mostly long stretches of one colour, so each is looked
    // up in the palette once. Each palette colour is one set, so a water stretch is a
    // whole run of its set.
    for (int x = 0; x < W;) {
      const int x1 = SameColourEnd(m, x, W);
      const int k = MaskColorToIndex(m[x]) - 1;
      if (k >= 0) {
        FSMaskY[Ix(k)] = std::min(FSMaskY[Ix(k)], y);
        FEMaskY[Ix(k)] = std::max(FEMaskY[Ix(k)], y);
        FRuns.Push(x, x1, k);
      }
      std::fill(row + x, row + x1, static_cast<int16_t>(k));
      x = x1;
    }
  }
  FRuns.End(H);
  FSourcesStale = true;
  FCleanRows.resize(Ix(H));
  for (int y = 0; y < H; ++y) FCleanRows[Ix(y)] = WetRow(y) ? nullptr : FImage->ScanLine(y);
  // The water pass writes only rows that hold water (a displaced pixel lands in a row
  // whose mask has its set).
  FWaterSpans.clear();
  for (int y = 0; y < H; ++y) {
    if (FRuns.Row(y).empty()) continue;
    if (!FWaterSpans.empty() && FWaterSpans.back().Y1 == y) FWaterSpans.back().Y1 = y + 1;
    else FWaterSpans.push_back(TRowSpan{y, y + 1});
  }
}

void TAnimEngine::RefreshDistortion() {
  FSourcesStale = true;
  for (int k = 0; k < kWaveSetCount; ++k) {
    auto& buf = FRandBuff[Ix(k)];
    buf.resize(Ix(FWidth));
    // A negative range plays as none; the project keeps the value it loaded.
    const int range = std::max(0, FWaveParams[Ix(k)]->Distortion());
    bool any = false;
    for (int32_t& r : buf) {
      r = Random(range);
      any = any || r != 0;
    }
    FHasDistortion[Ix(k)] = any;
  }
}

void TAnimEngine::BuildMirror() {
  FSourcesStale = true;
  const int W = FWidth, H = FHeight;
  for (int y = 0; y < H; ++y) FImgBuff[Ix(y)] = FImage->ScanLine(y);
  std::array<int, kMaskIndexCount> top;
  top.fill(-1);
  std::array<bool, kMaskIndexCount> mirrored{};
  for (int a = 1; a <= kAreaCount; ++a) mirrored[Ix(a)] = FWaveParams[Ix(a - 1)]->Mirror();
  for (int y = 0; y < H; ++y) {
    const TColor32* m = FMaskBuff[Ix(y)];
    TColor32* dst = FMirrorBuff[Ix(y)];
    for (int x = 0; x < W;) {
      const int x1 = SameColourEnd(m, x, W);
      const int a = MaskColorToIndex(m[x]);
      if (a != 0 && mirrored[Ix(a)]) {
        int& t = top[Ix(a)];
        if (t == -1) t = y;
        const int s = 2 * t - y - 1;
        if (s >= 0) std::memcpy(dst + x, FImgBuff[Ix(s)] + x, static_cast<size_t>(x1 - x) * sizeof(TColor32));
      }
      x = x1;
    }
  }
  for (int y = 0; y < H; ++y) FImgBuff[Ix(y)] = FMirrorBuff[Ix(y)];
}

void TAnimEngine::RenderNext() {
  if (FProject == nullptr) return;
  const uint32_t now = GetTickCount();
  const uint32_t elapsed = now - FTick;
  FTick = now;
  BeginFrame();
  TSetSteps steps{};
  PrepareSets(steps);
  FUseSources = KeepRowSources();
  FWrittenSpans.clear();
  for (int y = 0; y < FHeight; ++y) {
    RowWaves(y, steps);
    RenderRow(y);
  }
  FPending.clear();
  FUseSources = false;
  AdvanceCounters(elapsed);
  ComposeFrame(elapsed);
}

void TAnimEngine::CopyWaterToResult() {
  CopyPixels(FAdvResult, FResult);
  RestoreUnder(FResult);
}

// A row without water is never written by the water pass, so there the water frame is the
// picture: what the overlays covered comes back from it, and only rows with water are
// saved.
bool TAnimEngine::WetRow(int y) const { return !FRuns.Row(y).empty(); }

template <class Fn>
void TAnimEngine::WetPieces(int y, int l, int r, Fn&& fn) const {
  // The pixel rule may write columns without water (and other rows): then only the
  // save-under knows.
  if (FAnyGeneric || FRunSources.size() != FRuns.Count()) {
    fn(l, r, nullptr, 0, nullptr);
    return;
  }
  const TColor32* picture = FImage->ScanLine(y);
  int x = l;
  for (const TMaskRun& run : FRuns.Row(y)) {
    if (run.X1 <= x) continue;
    if (run.X0 >= r) break;
    if (run.X0 > x) fn(x, run.X0, picture, 0, nullptr);
    x = std::max(x, run.X0);
    const int e = std::min(run.X1, r);
    const TRunSource& src = FRunSources[FRuns.Index(run)];
    if (src.Whole) fn(x, e, src.Src, src.Dx, &run);
    else fn(x, e, nullptr, 0, &run);
    x = e;
  }
  if (x < r) fn(x, r, picture, 0, nullptr);
}

void TAnimEngine::RestoreUnder(TBitmap32& frame, TRestoreRows rows, bool taken, bool defer) {
  const TColor32* saved = FSaveUnder.data();
  for (const TRect& r : FLastDamage) {
    const size_t w = Ix(r.Right - r.Left);
    for (int y = r.Top; y < r.Bottom; ++y) {
      if (WetRow(y)) {
        // After the water pass (rrDry) the run sources are this frame's: the rows with
        // water were put back before it.
        if (rows == rrDry) continue;
        TColor32* dst = frame.ScanLine(y);
        WetPieces(y, r.Left, r.Right, [&](int x0, int x1, const TColor32* from, int64_t shift, const TMaskRun* run) {
          const size_t n = Ix(x1 - x0);
          if (from && run && defer) {
            FPending.push_back(TPending{FRuns.Index(*run), y, x0, x1, from, shift});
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
      const TColumnSpan t = taken ? FObjectOverlay->Taken(y) : TColumnSpan{};
      if (t.X0 >= t.X1 || t.X1 <= r.Left || t.X0 >= r.Right) {
        std::memcpy(dst + r.Left, src + r.Left, w * sizeof(TColor32));
        continue;
      }
      // The taking picture puts the picture back under its span itself.
      if (t.X0 > r.Left) std::memcpy(dst + r.Left, src + r.Left, Ix(t.X0 - r.Left) * sizeof(TColor32));
      if (t.X1 < r.Right) std::memcpy(dst + t.X1, src + t.X1, Ix(r.Right - t.X1) * sizeof(TColor32));
    }
  }
}

void TAnimEngine::SaveUnder() {
  size_t area = 0;
  for (const TRect& r : FDamage)
    for (int y = r.Top; y < r.Bottom; ++y)
      if (WetRow(y))
        WetPieces(y, r.Left, r.Right, [&](int x0, int x1, const TColor32* from, int64_t, const TMaskRun*) {
          if (!from) area += Ix(x1 - x0);
        });
  FSaveUnder.resize(area);
  TColor32* save = FSaveUnder.data();
  for (const TRect& r : FDamage)
    for (int y = r.Top; y < r.Bottom; ++y) {
      if (!WetRow(y)) continue;
      const TColor32* row = FAdvResult.ScanLine(y);
      WetPieces(y, r.Left, r.Right, [&](int x0, int x1, const TColor32* from, int64_t, const TMaskRun*) {
        if (from) return;
        std::memcpy(save, row + x0, Ix(x1 - x0) * sizeof(TColor32));
        save += x1 - x0;
      });
    }
}

void TAnimEngine::WaterFromPicture() {
  CopyPixels(*FImage, FResult);
  FSourcesStale = true;
  FWaterInAdv = FResultCopy = false;
  FLastDamage.clear();
  FSaveUnder.clear();
}

void TAnimEngine::BeginFrame() {
  const TOverlayInputs in = OverlayInputs();
  bool overlays = false;
  for (size_t i = 0; i < FOverlays.size(); ++i) overlays |= FActive[i] = FOverlays[i]->Active(in);
  if (!overlays) {
    // The water frame moves back into Result, shown as it is.
    if (FWaterInAdv && !FResultCopy) CopyWaterToResult();
    FWaterInAdv = FResultCopy = false;
    FFrame = &FResult;
    return;
  }
  if (FAdvResult.Width() != FWidth || FAdvResult.Height() != FHeight) {
    // Overlays that came after InitRender: the composed frame takes the output over from
    // the water frame, which keeps its pixels in memory of its own.
    if (FResult.IsView()) OwnResult();
    FAdvResult.SetSize(FWidth, FHeight);
    ApplyOutput(false);
  }
  if (!FWaterInAdv) {
    // The water frame moves into the composed frame, whole.
    CopyPixels(FResult, FAdvResult);
    FWaterInAdv = true;
    FLastDamage.clear();
    FSaveUnder.clear();
    FWholeNext = true;
  } else {
    // What the overlays covered goes back to the water frame where the water pass keeps
    // pixels; the rows without water follow once the overlays are prepared.
    RestoreUnder(FAdvResult, rrWet, false, true);
    GroupPending();
  }
  FResultCopy = false;
  FFrame = &FAdvResult;
}

void TAnimEngine::ResumeAfterPause() {
  const uint32_t now = GetTickCount();
  if (now - FTick > 1000) FTick = now - 10;
}

// The frame's values of every wave set, and how far amplitude and frequency move per row
// down a perspective area.
void TAnimEngine::PrepareSets(TSetSteps& steps) {
  for (int i = 0; i < kWaveSetCount; ++i) {
    const TWaveParam& P = *FWaveParams[Ix(i)];
    TSetFrame& s = FSet[Ix(i)];
    // A remainder of 0 or less would divide by zero; it plays as the plain cosine.
    s.Rem = P.Remainder() > 0 ? P.Remainder() : kTurn;
    s.Dir = P.Direction();
    s.Horizontal = P.Horizontal();
    s.Vertical = P.Vertical();
    s.Perspective = P.Perspective();
    s.ColumnPhase = s.Vertical && s.Dir >= 2 && s.Dir <= 5;
    s.FromRight = s.Dir == 2 || s.Dir == 5;
    s.DistDest = s.Dir < 2;
    double& A = FA[Ix(i)];
    double& Q = FQ[Ix(i)];
    A = P.Amp();
    Q = P.Freq() / (360.0 / s.Rem);
    if (!s.Perspective) continue;
    A = 0;
    const int S = FSMaskY[Ix(i)], E = FEMaskY[Ix(i)];
    steps.A[Ix(i)] = S != E ? static_cast<double>(P.Amp()) / (E - S) : P.Amp();
    steps.Q[Ix(i)] = S != E ? Q / (E - S) : Q;
  }
}

// The wave of row y for every set whose area reaches it.
void TAnimEngine::RowWaves(int y, const TSetSteps& steps) {
  const int H = FHeight;
  for (size_t i = 0; i < Ix(kWaveSetCount); ++i) {
    if (FSMaskY[i] > y || FEMaskY[i] < y) continue;
    if (FSet[i].Perspective) {
      FA[i] = FA[i] + steps.A[i];
      FQ[i] = FQ[i] - 0.8 * steps.Q[i];
    }
    const int64_t p = Round64(static_cast<double>(H - y) * FQ[i] * 360 / H + FCounter[i]);
    FDy[i] = Round(FArrCos[Ix(PhaseIndex(p, FSet[i].Rem))] * FA[i]);
    FDx[i] = Round(FArrCos[Ix(PhaseIndex(p, kTurn))] * FA[i]);
  }
}

int32_t TAnimEngine::CounterStep(const TWaveParam& P, bool useTimer, uint32_t elapsed, int32_t masterSpeed) {
  if (!useTimer) return Round(P.Speed() * (masterSpeed / 100.0));
  const int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(P.Speed()) * elapsed);
  return Round(prod / 50.0 * (masterSpeed / 100.0));
}

void TAnimEngine::AdvanceCounters(uint32_t elapsed) {
  for (size_t i = 0; i < Ix(kWaveSetCount); ++i) {
    const TWaveParam& P = *FWaveParams[i];
    const int32_t delta = CounterStep(P, UseTimer, elapsed, FMasterSpeed);
    const int dir = P.Direction();
    // The counter wraps like the 32-bit integer it is.
    const uint32_t c = static_cast<uint32_t>(FCounter[i]);
    FCounter[i] = static_cast<int32_t>(dir == 0 || dir == 4 || dir == 5 ? c - static_cast<uint32_t>(delta)
                                                                        : c + static_cast<uint32_t>(delta));
  }
}

bool TAnimEngine::KeepRowSources() {
  FAnyGeneric = false;
  for (size_t k = 0; k < Ix(kWaveSetCount); ++k)
    FAnyGeneric |= FSMaskY[k] <= FEMaskY[k] && !FSet[k].ColumnPhase && FHasDistortion[k];
  const bool keep = !FSourcesStale && !FAnyGeneric && FSourcesFrame == FFrame->Bits() &&
                    FRunSources.size() == FRuns.Count() && !FWholeNext;
  if (!keep) FRunSources.assign(FRuns.Count(), TRunSource{});
  FSourcesStale = false;
  FSourcesFrame = FFrame->Bits();
  return !FAnyGeneric;
}

void TAnimEngine::GroupPending() {
  if (FPending.empty()) return;
  const size_t runs = FRuns.Count();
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

void TAnimEngine::PendingPieces(const TMaskRun& run, bool skip) {
  if (FPending.empty()) return;
  const size_t i = FRuns.Index(run);
  const uint32_t n = std::exchange(FPendingCount[i], 0);
  if (skip) return;
  const TPending* const first = FPendingByRun.data() + FPendingAt[i];
  for (const TPending& p : std::span(first, n))
    std::memcpy(FFrame->ScanLine(p.Y) + p.X0, p.From + (p.X0 - p.Shift), Ix(p.X1 - p.X0) * sizeof(TColor32));
}

void TAnimEngine::RenderRow(int y) {
  // Outside RenderNext's pass nothing follows the sources: the next pass writes all.
  if (!FUseSources) FSourcesStale = true;
  bool wrote = false;
  for (const TMaskRun& run : FRuns.Row(y)) {
    if (FSet[Ix(run.K)].ColumnPhase) {
      // The column kernels may keep some of the run's pixels: it is put back first (a
      // flat run goes on as a row copy, which finds nothing pending).
      PendingPieces(run, false);
      wrote |= RenderRunColumn(y, run);
    } else if (!FHasDistortion[Ix(run.K)]) {
      wrote |= RenderRunRow(y, run);
    } else {
      PendingPieces(run, false);
      RenderRunGeneric(y, run);
      wrote = true;
    }
  }
  if (!wrote) return;
  if (!FWrittenSpans.empty() && FWrittenSpans.back().Y1 == y) FWrittenSpans.back().Y1 = y + 1;
  else FWrittenSpans.push_back(TRowSpan{y, y + 1});
}

// Any wave set, pixel by pixel, as the rules read: the distortion offset differs per
// column and may move the destination row.
void TAnimEngine::RenderRunGeneric(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FSet[Ix(k)];
  const int W = FWidth, Hm = FHeight - 1;
  const int32_t* rnd = FRandBuff[Ix(k)].data();
  const int64_t dy = FDy[Ix(k)], dx = FDx[Ix(k)];
  for (int x = run.X0; x < run.X1; ++x) {
    const int r = rnd[x];
    const int D = s.DistDest ? r : 0;
    const int srcY = Clamp(s.Vertical ? static_cast<int64_t>(y) - D + dy : static_cast<int64_t>(y) - r, Hm);
    const int dstY = Clamp(static_cast<int64_t>(y) - D, Hm);
    const int srcX = s.Horizontal ? Clamp(x - dx, W - 1) : x;
    if (FMaskBuff2[Ix(dstY)][srcX] == k && FMaskBuff2[Ix(srcY)][srcX] == k)
      FFrame->ScanLine(dstY)[x] = FImgBuff[Ix(srcY)][srcX];
  }
}

// Vertical phase following the column: the displacement is worked out per pixel by the
// column renderer; the distortion offset plays no part, and the destination is the row
// itself. A run whose columns all share one displacement is a row copy.
bool TAnimEngine::RenderRunColumn(int y, const TMaskRun& run) {
  const size_t k = Ix(run.K);
  const TSetFrame& s = FSet[k];
  TColumnRun a;
  a.q = FQ[k];
  a.hy = FHeight - y / 2.0;
  a.hd = FHeight;
  a.C = FCounter[k];
  a.A = FA[k];
  a.rem = s.Rem;
  a.cosT = FArrCos.data();
  a.W = FWidth;
  a.Hm = FHeight - 1;
  a.y = y;
  a.k = static_cast<int16_t>(run.K);
  a.dx = FDx[k];
  a.horizontal = s.Horizontal;
  a.fromRight = s.FromRight;
  a.mb2 = FMaskBuff2Data.data();
  a.my = FMaskBuff2[Ix(y)];
  a.img = FImgBuff[0];
  a.out = FFrame->ScanLine(y);
  a.outNext = y + 1 < FHeight ? FFrame->ScanLine(y + 1) : nullptr;
  if (const std::optional<int> flat = FColumns.Render(a, run.X0, run.X1, FRuns)) {
    FDy[k] = *flat;
    return RenderRunRow(y, run);
  }
  if (FUseSources) FRunSources[FRuns.Index(run)] = TRunSource{};
  return true;
}

// Row-following phase without distortion: one source row for the whole run, so the run
// is a masked copy of a (shifted) row.
bool TAnimEngine::RenderRunRow(int y, const TMaskRun& run) {
  const int k = run.K;
  const TSetFrame& s = FSet[Ix(k)];
  const int W = FWidth, Hm = FHeight - 1;
  const int sy = s.Vertical ? Clamp(static_cast<int64_t>(y) + FDy[Ix(k)], Hm) : y;
  const TColor32* src = FImgBuff[Ix(sy)];
  TRunSource* last = nullptr;
  if (FUseSources) {
    last = &FRunSources[FRuns.Index(run)];
    const int64_t shift = s.Horizontal ? FDx[Ix(k)] : 0;
    if (last->Src == src && last->Dx == shift) {
      // Left as it is: what the overlays covered comes back from the same source.
      PendingPieces(run, false);
      return false;
    }
    *last = TRunSource{src, shift, false};
  }
  const int16_t* ms = FMaskBuff2[Ix(sy)];
  const int16_t* my = FMaskBuff2[Ix(y)];
  TColor32* out = FFrame->ScanLine(y);
  const int16_t kk = static_cast<int16_t>(k);
  const int64_t dx = s.Horizontal ? FDx[Ix(k)] : 0;
  // Columns whose source is clamped to the left or right edge sample one pixel.
  const int64_t midLo = std::max<int64_t>(run.X0, dx);
  const int64_t midHi = std::min<int64_t>(run.X1, static_cast<int64_t>(W) + dx);
  const int d = static_cast<int>(dx);
  // Written whole from the source row, the run needs nothing put back first; written in
  // part, what it keeps must be the water's.
  const bool whole = s.Horizontal ? midLo == run.X0 && midHi == run.X1 && FRuns.Covered(y, k, run.X0 - d, run.X1 - d) &&
                                        FRuns.Covered(sy, k, run.X0 - d, run.X1 - d)
                                  : sy == y || FRuns.Covered(sy, k, run.X0, run.X1);
  PendingPieces(run, whole);
  if (whole) {
    std::memcpy(out + run.X0, src + run.X0 - d, Ix(run.X1 - run.X0) * sizeof(TColor32));
    if (last) last->Whole = true;
    return true;
  }
  if (!s.Horizontal) {
    for (int x = run.X0; x < run.X1; ++x) out[x] = ms[x] == kk ? src[x] : out[x];
    return true;
  }
  const int leftEnd = static_cast<int>(std::min<int64_t>(run.X1, midLo));
  if (leftEnd > run.X0 && my[0] == kk && ms[0] == kk) std::fill(out + run.X0, out + leftEnd, src[0]);
  const int rightBeg = static_cast<int>(std::max<int64_t>(run.X0, midHi));
  if (rightBeg < run.X1 && my[W - 1] == kk && ms[W - 1] == kk) std::fill(out + rightBeg, out + run.X1, src[W - 1]);
  if (midLo >= midHi) return true;
  const int lo = static_cast<int>(midLo), hi = static_cast<int>(midHi);
  if (FRuns.Covered(y, k, lo - d, hi - d) && FRuns.Covered(sy, k, lo - d, hi - d)) {
    std::memcpy(out + lo, src + lo - d, Ix(hi - lo) * sizeof(TColor32));
    return true;
  }
  const TColor32* srcS = src - d;
  const int16_t* myS = my - d;
  const int16_t* msS = ms - d;
  for (int x = lo; x < hi; ++x) out[x] = ((myS[x] == kk) & (msS[x] == kk)) ? srcS[x] : out[x];
  return true;
}

// The pixel rule writes rows other than its own: then every row with water counts.
const std::vector<TRowSpan>& TAnimEngine::WrittenRows() const { return FAnyGeneric ? FWaterSpans : FWrittenSpans; }

void TAnimEngine::AllChanged() {
  FChanged.assign(1, TRect{0, 0, FWidth, FHeight});
}

void TAnimEngine::ComposeFrame(uint32_t elapsed) {
  FChanged.clear();
  const bool whole = std::exchange(FWholeNext, false);
  if (FFrame == &FResult) {
    // The water frame itself is shown: its rows are what changed, unless it was shown
    // composed before.
    if (FShownComposed || whole) AllChanged();
    else
      for (const TRowSpan& s : WrittenRows()) FChanged.push_back(TRect{0, s.Y0, FWidth, s.Y1});
    FShownComposed = false;
    return;
  }
  if (!FShownComposed || whole) {
    AllChanged();
  } else {
    for (const TRowSpan& s : WrittenRows()) FChanged.push_back(TRect{0, s.Y0, FWidth, s.Y1});
    FChanged.insert(FChanged.end(), FLastDamage.begin(), FLastDamage.end());
  }
  FDamage.clear();
  const TOverlayInputs in = OverlayInputs();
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
  // In the rows without water the frame under the overlays is the picture: the pictures
  // that are drawn first on such a row copy it under themselves as they are blended, and
  // the rest of what the last frame's overlays covered comes back from it here.
  const bool take = FActive[0] && in.ObjectEnabled;
  if (take) FObjectOverlay->TakeCleanRows(FCleanRows);
  RestoreUnder(FAdvResult, rrDry, take);
  // What lies under the overlays now is the water frame: kept for the next frame.
  SaveUnder();
  for (size_t i = 0; i < FOverlays.size(); ++i)
    if (FActive[i]) FOverlays[i]->Draw(FAdvResult, in);
  if (FChanged.size() != 1 || FChanged[0] != TRect{0, 0, FWidth, FHeight})
    FChanged.insert(FChanged.end(), FDamage.begin(), FDamage.end());
  FLastDamage.swap(FDamage);
  FShownComposed = true;
}

void TAnimEngine::SetWeatherActive(bool value) {
  FWeatherEnable = value;
  FWholeNext = true;  // the next frame is presented whole
  FWeatherOverlay->Start(value, FProject ? &FProject->Weather() : nullptr, FAdvResult);
}

void TAnimEngine::SetMasterSpeed(int32_t value) {
  FMasterSpeed = value;
  if (FWeatherEnable) FWeatherOverlay->SetMasterSpeed(value);
}

void TAnimEngine::RefreshImage() {
  if (FImage == nullptr || FResult.Empty() || FImage->Width() != FWidth || FImage->Height() != FHeight) return;
  // Shown as it stands until the next frame, which is composed from the picture.
  if (FWaterInAdv) WaterFromPicture();
  else CopyPixels(*FImage, FResult);
  FWholeNext = true;
  FSourcesStale = true;
  if (FMirror) {
    std::memcpy(FImgMirror.Bits(), FImage->Bits(), FImgMirror.ByteSize());
    BuildMirror();
  }
}

void TAnimEngine::RefreshWeather() {
  if (FProject) FWeatherOverlay->Refresh(FProject->Weather());
}

void TAnimEngine::RenderStop() {
  if (FObjects == nullptr) return;
  for (int i = 0; i < FObjects->Count(); ++i) FObjects->Objects(i)->Stop();
}

uint32_t TAnimEngine::TestSpeed() {
  TBitmap32 saved;
  saved.Assign(*FMask);
  for (int i = 0; i < kWaveSetCount; ++i) {
    TWaveParam& P = *FWaveParams[Ix(i)];
    P.SetVertical(true);
    P.SetPerspective(true);
    P.SetHorizontal(false);
    P.SetRemainder(kTurn);
    P.SetSpeed(10);
    P.SetFreq(10);
    P.SetAmp(10);
    P.SetDirection(1);
  }
  const uint32_t start = GetTickCount();
  try {
    FMask->Clear(0x000000FFu);
    RefreshMask();
    RefreshDistortion();
    RenderNext();
  } catch (...) {
    FMask->Assign(saved);
    throw;
  }
  FMask->Assign(saved);
  return GetTickCount() - start;
}

}  // namespace lumi
