// An object's position, its section of the description text, and how it moves and when it
// is shown: Init, the display cycle with its fades, the bounce and wandering counters, the
// ten motion rules and the facing. Distances are per step (the thread steps every 5 ms);
// delays, durations and fades follow the tick clock.
#include "objects/uAnimObject.h"

#include <algorithm>
#include <cmath>

#include "core/uIniFiles.h"
#include "core/uMath.h"
#include "core/uRandom.h"
#include "core/uTickClock.h"
#include "objects/uObjectKeys.h"
#include "objects/uObjectThread.h"

namespace lumi {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The smaller bound plus Random(|b - a|): never the larger bound, a when a = b.
int32_t RandomRange(int32_t a, int32_t b) {
  const int64_t span = std::llabs(static_cast<int64_t>(b) - a);
  return std::min(a, b) + Random(static_cast<int>(std::min<int64_t>(span, INT32_MAX)));
}

int32_t RandomSign() { return Random(2) == 0 ? -1 : 1; }

// Start coordinate of one axis from its rule, with lo and hi the bounds of that axis.
int32_t StartPosition(TPosition type, int32_t stored, int32_t lo, int32_t hi) {
  // In 64 bits, saturated: the bounds may span the whole 32-bit range.
  const int64_t mid = lo + (int64_t{hi} - lo) / 2;
  switch (type) {
    case poMin: return lo;
    case poMax: return hi;
    case poCenter: return static_cast<int32_t>(mid);
    case poRandom: return RandomRange(lo, hi);
    case poRandomOutside: {
      const int64_t v = RandomRange(lo, hi);
      return SaturateInt32(v < mid ? lo - v : 2 * int64_t{hi} - v);
    }
    default: return stored;
  }
}

// Milliseconds from `from` to `now` on the wrapping 32-bit tick counter.
int32_t TickDiff(uint32_t now, int32_t from) { return static_cast<int32_t>(now - static_cast<uint32_t>(from)); }

}  // namespace

// ---- helpers of the description text ----

std::string OffScreenOptToText(TSetEdge opt) {
  std::string s;
  if (opt & EdgeBit(eTop)) s += 'T';
  if (opt & EdgeBit(eBottom)) s += 'B';
  if (opt & EdgeBit(eLeft)) s += 'L';
  if (opt & EdgeBit(eRight)) s += 'R';
  return s;
}

TSetEdge OffScreenOptFromText(const std::string& text) {
  TSetEdge opt = 0;
  if (text.find('T') != std::string::npos) opt |= EdgeBit(eTop);
  if (text.find('B') != std::string::npos) opt |= EdgeBit(eBottom);
  if (text.find('L') != std::string::npos) opt |= EdgeBit(eLeft);
  if (text.find('R') != std::string::npos) opt |= EdgeBit(eRight);
  return opt;
}

// ---- TAnimObject ----

TAnimObject::TAnimObject() : FThread(std::make_unique<TObjectThread>(*this)) {
  // Objects created together must not share a random sequence.
  Randomize();
}

TAnimObject::~TAnimObject() { EndMotion(); }

int32_t TAnimObject::Left() const {
  const double half = FObjWidth / 2.0;
  const double scale = WidthScale();
  return FScaled ? Round((DblLeft() - half) * scale) : Round(DblLeft() * scale - half);
}

int32_t TAnimObject::Top() const {
  const double half = FObjHeight / 2.0;
  const double scale = HeightScale();
  return FScaled ? Round((DblTop() - half) * scale) : Round(DblTop() * scale - half);
}

void TAnimObject::SetDblLeft(double v) {
  FLeft.store(v, std::memory_order_relaxed);
  FIntLeft.store(Left(), std::memory_order_relaxed);
}

void TAnimObject::SetDblTop(double v) {
  FTop.store(v, std::memory_order_relaxed);
  FIntTop.store(Top(), std::memory_order_relaxed);
}

std::string TAnimObject::GetData() {
  FDataStr.Clear();
  const std::string sec = SectionName();
  WriteObjectKeys(FDataStr, sec, *this, CommonObjectKeys());
  const TObjectKeys kind = ObjectKindKeys(ObjType());
  if (kind.empty()) return std::string();  // only the three kinds render a section
  WriteObjectKeys(FDataStr, sec, *this, kind);
  return FDataStr.Text(kDescriptionLineBreak);
}

void TAnimObject::SetData(const std::string& st) {
  FDataStr.SetText(st);
  ReadData(FDataStr);
}

void TAnimObject::ReadData(const TMemIniFile& ini) {
  const std::string sec = SectionName();
  ReadObjectKeys(ini, sec, *this, ObjectKindKeys(ObjType()));
  ReadObjectKeys(ini, sec, *this, CommonObjectKeys());
}

int32_t TAnimObject::OpacityToAlpha(int32_t opacity) {
  return std::clamp(Round(static_cast<double>(opacity) * 2550.0 / 100.0), 0, 255);
}

// ---- playing ----

void TAnimObject::Play() {
  Stop();
  Init();
  if (FThreaded) FThread->Resume();
  FMoveThreadRunning.store(true, kRelaxed);
}

void TAnimObject::Play(const TRect& displayRect, int32_t imgWidth, int32_t imgHeight) {
  Stop();
  // The steps read these; the thread is paused now (the kind's Play stops it again, which
  // costs nothing).
  FDisplayRect = displayRect;
  FImgWidth = imgWidth;
  FImgHeight = imgHeight;
  Play();
}

void TAnimObject::Stop() {
  if (!FMoveThreadRunning.load(kRelaxed)) return;
  FThread->Suspend();
  FMoveThreadRunning.store(false, kRelaxed);
}

void TAnimObject::Hold() {
  if (FThreaded && FThread && FMoveThreadRunning.load(kRelaxed)) FThread->Suspend();
}

void TAnimObject::Release() {
  if (FThreaded && FThread && FMoveThreadRunning.load(kRelaxed)) FThread->Resume();
}

void TAnimObject::EndMotion() {
  if (FThread) FThread.reset();
  FMoveThreadRunning.store(false, kRelaxed);
}

// ---- initialisation ----

void TAnimObject::Init() {
  Randomize();
  FDisplayDelay.store(FDisplaySec, kRelaxed);
  FVisible.store(FDisplaySec == 0, kRelaxed);
  FStartTick.store(static_cast<int32_t>(GetTickCount()), kRelaxed);
  FCounter.store(0, kRelaxed);
  FFlip.store(false, kRelaxed);
  FAimCtr = 0;
  FAimTime = Random(300) + 50;
  XSpeed = Random(1000);
  YSpeed = Random(1000);

  const TRect area = FMotionAreaType == maCustom ? FMoveAreaRect : TRect{0, 0, FImgWidth, FImgHeight};
  const int64_t hw = FObjWidth / 2, hh = FObjHeight / 2;
  const int64_t sw = Round(static_cast<double>(hw) * FWidthSize / 100.0);
  const int64_t sh = Round(static_cast<double>(hh) * FHeightSize / 100.0);
  // The left and top sides use the unscaled halves, the right and bottom the scaled ones;
  // stored areas and sizes may lie at the ends of their range, so the sides saturate.
  const int64_t k = FRestrictArea ? 1 : -1;
  FBoundRect = {SaturateInt32(area.Left + k * hw), SaturateInt32(area.Top + k * hh),
                SaturateInt32(area.Right - k * sw), SaturateInt32(area.Bottom - k * sh)};

  FPosLeft = StartPosition(FPosLeftType, FPosLeft, FBoundRect.Left, FBoundRect.Right);
  FPosTop = StartPosition(FPosTopType, FPosTop, FBoundRect.Top, FBoundRect.Bottom);
  ResetMotion();
  // The first frame may come before the first step: an object that fades in starts at
  // the fade's first alpha, not at its full one.
  if (FAppearEffect == eFade) SetFadeAlpha(0, FAppearEffectDur, true);
}

void TAnimObject::ResetMotion() {
  FOffScreen.store(false, kRelaxed);
  XBounceDir = RandomSign();
  YBounceDir = RandomSign();
  FHDir = RandomSign();
  FVDir = RandomSign();
  switch (FInitialDir) {
    case dLeft: XBounceDir = -1; break;
    case dRight: XBounceDir = 1; break;
    case dTop: YBounceDir = -1; break;
    case dBottom: YBounceDir = 1; break;
    case dTopLeft: XBounceDir = -1; YBounceDir = -1; break;
    case dTopRight: XBounceDir = 1; YBounceDir = -1; break;
    case dBottomLeft: XBounceDir = -1; YBounceDir = 1; break;
    case dBottomRight: XBounceDir = 1; YBounceDir = 1; break;
    default: break;
  }
  FAimDirX = FHDir = XBounceDir;
  FAimDirY = FVDir = YBounceDir;
  // A design picture of no width or height scales by 1 rather than dividing by zero.
  FWidthScale.store(FImgWidth != 0 ? static_cast<double>(FDisplayRect.Right) / FImgWidth : 1.0, kRelaxed);
  FHeightScale.store(FImgHeight != 0 ? static_cast<double>(FDisplayRect.Bottom) / FImgHeight : 1.0, kRelaxed);
  SetDblLeft(FPosLeft);
  SetDblTop(FPosTop);
  XBounceCtr = FAimX = FPosLeft;
  YBounceCtr = FAimY = FPosTop;
  FSpeed = SaturateInt32(int64_t{FMotionSpeed} * 10);
}

// ---- one step ----

void TAnimObject::Animate() {
  const uint32_t now = GetTickCount();
  if (!FVisible.load(kRelaxed) && FStartTick.load(kRelaxed) != -1 && FUseTimer &&
      TickDiff(now, FStartTick.load(kRelaxed)) >= static_cast<int64_t>(FDisplayDelay.load(kRelaxed)) * 1000) {
    // Shown (again): its alpha is set before it becomes visible, so that the renderer
    // never sees it visible at an alpha of before (a disappear fade that hid it) or at
    // full alpha when a fade in is due.
    const int64_t sinceShown =
        TickDiff(now, FStartTick.load(kRelaxed)) - static_cast<int64_t>(FDisplayDelay.load(kRelaxed)) * 1000;
    if (FAppearEffect == eFade && sinceShown <= static_cast<int64_t>(FAppearEffectDur) * 1000)
      SetFadeAlpha(sinceShown, FAppearEffectDur, true);
    else
      SetMasterAlpha(OpacityToAlpha(FOpacity));
    FVisible.store(true, kRelaxed);
  }
  if (FVisible.load(kRelaxed) && FStartTick.load(kRelaxed) != -1) DisplayCycle(now);
  if (!FVisible.load(kRelaxed)) return;

  UpdateCounters();
  const int32_t prev = Left();
  Move();
  const int32_t now_ = Left();
  if (FObjFacing == fcRight)
    FFlip.store(FDirFlip && (now_ < prev || (now_ == prev && FFlip.load(kRelaxed))), kRelaxed);
  else if (FObjFacing == fcLeft)
    FFlip.store(FDirFlip && (now_ > prev || (now_ == prev && FFlip.load(kRelaxed))), kRelaxed);
}

void TAnimObject::DisplayCycle(uint32_t now) {
  const int64_t e = TickDiff(now, FStartTick.load(kRelaxed));
  const int64_t delay = FDisplayDelay.load(kRelaxed);
  const int64_t start = delay * 1000, end = (delay + FDisplayDurationSec) * 1000;
  bool faded = false;
  if (FDisplayDurationType == ddSec) {
    if (e >= end) FVisible.store(false, kRelaxed);
    if (FDisappearEffect == eFade && e >= end - static_cast<int64_t>(FDisappearEffectDur) * 1000) {
      SetFadeAlpha(end - e, FDisappearEffectDur, false);
      faded = true;
    }
  }
  // After the disappear fade, so that the appear fade wins where both apply.
  if (FAppearEffect == eFade) {
    if (e <= start + static_cast<int64_t>(FAppearEffectDur) * 1000) {
      SetFadeAlpha(e - start, FAppearEffectDur, true);
    } else if (!faded) {
      // A step rarely lands on the fade's last millisecond: finish it at the full alpha.
      SetMasterAlpha(OpacityToAlpha(FOpacity));
    }
  }
  if (FDisplayDurationType == ddOffscreen && FOffScreen.load(kRelaxed)) FVisible.store(false, kRelaxed);
  if (FVisible.load(kRelaxed)) return;
  if (FRedisplay) {
    if (FResetPos) ResetMotion();
    FDisplayDelay.store(FRedisplayDelay, kRelaxed);
    FStartTick.store(static_cast<int32_t>(now), kRelaxed);
    FOffScreen.store(false, kRelaxed);
  } else {
    FStartTick.store(-1, kRelaxed);
  }
}

void TAnimObject::SetFadeAlpha(int64_t t, int32_t d, bool appear) {
  int32_t alpha;
  if (d <= 0) {
    // A fade of no length shows or hides at once.
    alpha = appear ? OpacityToAlpha(FOpacity) : 0;
  } else {
    const int32_t p = Round(static_cast<double>(t) * 100.0 * (FOpacity / 10.0) / (d * 1000.0));
    alpha = Round(p * 255.0 / 100.0);
  }
  SetMasterAlpha(std::clamp(alpha, 0, 255));
}

void TAnimObject::UpdateCounters() {
  const double L = FBoundRect.Left, T = FBoundRect.Top, R = FBoundRect.Right, B = FBoundRect.Bottom;
  const TSetEdge opt = FOffScreenOpt;
  const double step = FSpeed / 1000.0;
  XBounceCtr += Random(1000) * step * XBounceDir / 100.0;
  YBounceCtr += Random(1000) * step * YBounceDir / 100.0;
  if (FMotion == mBounce || FMotion == mHBounce || FMotion == mHMove)
    FOffScreen.store((XBounceCtr <= L && XBounceCtr < 0 && XBounceDir == -1 && (opt & EdgeBit(eLeft))) ||
                         (XBounceCtr >= R && XBounceCtr > FImgWidth && XBounceDir == 1 && (opt & EdgeBit(eRight))),
                     kRelaxed);
  if ((FMotion == mBounce || FMotion == mVBounce || FMotion == mVMove) && !FOffScreen.load(kRelaxed))
    FOffScreen.store((YBounceCtr <= T && YBounceCtr < 0 && YBounceDir == -1 && (opt & EdgeBit(eTop))) ||
                         (YBounceCtr >= B && YBounceCtr > FImgHeight && YBounceDir == 1 && (opt & EdgeBit(eBottom))),
                     kRelaxed);
  if (XBounceCtr <= L) XBounceDir = 1;
  if (YBounceCtr <= T) YBounceDir = 1;
  if (XBounceCtr >= R) XBounceDir = -1;
  if (YBounceCtr >= B) YBounceDir = -1;

  FAimX += Random(XSpeed) * step * FAimDirX / 100.0;
  FAimY += Random(YSpeed) * step * FAimDirY / 100.0;
  ++FAimCtr;
  if (FAimX <= L || FAimX >= R || FAimY <= T || FAimY >= B) FAimCtr = FAimTime;
  if (FAimCtr >= FAimTime) {
    if (FMotion == mAimless)
      FOffScreen.store((FAimY <= T && FAimY < 0 && FAimDirY == -1 && (opt & EdgeBit(eTop))) ||
                           (FAimY >= B && FAimY > FImgHeight && FAimDirY == 1 && (opt & EdgeBit(eBottom))) ||
                           (FAimX <= L && FAimX < 0 && FAimDirX == -1 && (opt & EdgeBit(eLeft))) ||
                           (FAimX >= R && FAimX > FImgWidth && FAimDirX == 1 && (opt & EdgeBit(eRight))),
                       kRelaxed);
    if (Random(10) == 0) FAimDirX = RandomSign();
    FAimDirY = Random(3) - 1;
    if (FAimX <= L) FAimDirX = 1;
    if (FAimX >= R) FAimDirX = -1;
    if (FAimY <= T) FAimDirY = 1;
    if (FAimY >= B) FAimDirY = -1;
    FAimTime = Random(300) + 50;
    XSpeed = Random(800) + 200;
    YSpeed = Random(1000);
    FAimCtr = 0;
  }
  FCounter.store(FCounter.load(kRelaxed) + 1, kRelaxed);  // written by this thread only
}

void TAnimObject::Move() {
  const int32_t L = FBoundRect.Left, T = FBoundRect.Top, R = FBoundRect.Right, B = FBoundRect.Bottom;
  switch (FMotion) {
    case mAimless:
      SetDblLeft(FAimX);
      SetDblTop(FAimY);
      break;
    case mBounce:
      SetDblLeft(XBounceCtr);
      SetDblTop(YBounceCtr);
      break;
    case mHBounce: SetDblLeft(XBounceCtr); break;
    case mVBounce: SetDblTop(YBounceCtr); break;
    case mHMove:
      // Travels one way: while the counter runs against FHDir the object is mirrored
      // about the bounds' centre, so it leaves one side and comes back on the other.
      SetDblLeft((XBounceDir > 0) == (FHDir >= 0) ? XBounceCtr : static_cast<double>(L) + R - XBounceCtr);
      break;
    case mVMove: SetDblTop((YBounceDir > 0) == (FVDir >= 0) ? YBounceCtr : static_cast<double>(T) + B - YBounceCtr); break;
    case mEllipse: {
      const double a = -static_cast<double>(FCounter.load(kRelaxed)) * M_PI / 180.0 * FSpeed / 1000.0;
      // In 64 bits: the bounds may span the whole 32-bit range.
      const int64_t cx = L + (int64_t{R} - L) / 2, cy = T + (int64_t{B} - T) / 2;
      SetDblLeft(std::sin(a) * static_cast<double>((int64_t{R} - L) / 2 - FObjWidth / 2) + static_cast<double>(cx));
      SetDblTop(std::cos(a) * static_cast<double>((int64_t{B} - T) / 2 - FObjHeight / 2) + static_cast<double>(cy));
      break;
    }
    case mRandom: {
      const double dx = (Random(9) - 4) * static_cast<double>(FSpeed) / 1000.0;
      SetDblLeft(DblLeft() + dx);
      const double dy = (Random(9) - 4) * static_cast<double>(FSpeed) / 1000.0;
      SetDblTop(DblTop() + dy);
      break;
    }
    default: break;  // mStill, mDiagonal and unknown rules stay where they are
  }
}

}  // namespace lumi
