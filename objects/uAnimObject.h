#pragma once
// TAnimObject: an animated object shown over the living picture, the base of pictures
// (TImgObject), animated GIFs (TGifObject) and captions (TTextObject); a project's list
// of them is TAnimObjects (objects/uAnimObjects.h).
//
// Description text: INI-style 8-bit text with CR LF lines, one section "Obj<n>" per object
// (n = the object's index, no leading zeros), "key=value" lines with no spaces around "=",
// integers in decimal, enumerations as their ordinal, Booleans "1"/"0" (any integer other
// than 0 reads as true). A missing key, or an integer that does not parse, reads as the
// key's default. Texts (file names, font names, caption bytes) are kept as their bytes.
//
// Who calls what:
//  - the studio tool prints ObjType() and GetData(); on the main thread, while no object
//    is playing;
//  - the renderer calls Play with DisplayRect, ImgWidth and ImgHeight before playback,
//    Stop after it, and every frame reads Enabled, Visible, Left, Top, Scaled, ObjWidth,
//    ObjHeight, WidthScale, HeightScale, WidthSize, HeightSize, Flip, Bmp, FlipBmp and, for
//    captions, Text, Font, FontSize, Position, Color, CurrOpacity.
//
// Threads: each object's motion steps (Animate) run on a thread of its own (TObjectThread,
// which makes the steps due when the renderer has shown a frame) between Play and Stop
// and write the anchor, the integer position, Visible, Flip,
// OffScreen, the display-cycle values, the step count and the fade alpha (MasterAlpha, a
// caption's CurrOpacity) while the renderer reads them on the main thread without a lock. Those
// values are atomics (relaxed order: no ordering between different values is needed, only
// that none is ever seen half-written). The rest changes only on the main thread while the
// motion thread is paused: Play, Stop and Init run there, Stop returns only after a step
// under way has finished, and destroying an object ends and joins its threads.
// Offline rendering turns the threads off (TAnimObjects::SetThreaded(false)) and runs the
// steps itself (TAnimObjects::Step) on its virtual clock; a GIF then picks its frame from
// the same clock when the renderer latches it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/uBitmap32.h"
#include "core/uIniFiles.h"
#include "core/uTypes.h"

namespace lumi {

class TObjectThread;

// Every enumeration is one byte and is stored as its ordinal. A stored value outside the
// declared range is kept as it is (its low byte) and written back unchanged; the motion
// rules treat such values as "no effect".
enum TMotion : uint8_t {
  mStill, mAimless, mBounce, mHBounce, mVBounce, mHMove, mVMove, mEllipse, mDiagonal, mRandom
};
enum TFacing : uint8_t { fcLeft, fcRight };
enum TDisplayDurationType : uint8_t { ddForever, ddSec, ddOffscreen };
enum TMotionAreaType : uint8_t { maUseImage, maCustom };
enum TInitialPos : uint8_t {
  ipCustom, ipRandom, ipRandomOutside, ipcenter, ipleft, iptop, ipright, ipbottom,
  iptopleft, iptopright, ipbottomleft, ipbottomright
};
enum TDirection : uint8_t {
  dRandom, dLeft, dRight, dTop, dBottom, dTopLeft, dTopRight, dBottomLeft, dBottomRight
};
enum TPosition : uint8_t { poCustom, poMin, poMax, poCenter, poRandom, poRandomOutside };
enum TEdge : uint8_t { eTop, eBottom, eLeft, eRight };
// Set of TEdge: bit 0 eTop, bit 1 eBottom, bit 2 eLeft, bit 3 eRight.
using TSetEdge = uint8_t;
constexpr TSetEdge EdgeBit(TEdge e) { return static_cast<TSetEdge>(1u << e); }
constexpr TSetEdge kAllEdges = 0x0F;
enum TEffect : uint8_t { eNone, eFade };

// The line end of the description text.
inline constexpr char kDescriptionLineBreak[] = "\r\n";

// "OffScreenOpt": one capital per enabled edge, always in the order T, B, L, R. Reading
// starts from the empty set and adds the edge of each of the four capitals found anywhere
// in the value (case-sensitive; other characters ignored).
std::string OffScreenOptToText(TSetEdge opt);
TSetEdge OffScreenOptFromText(const std::string& text);

class TAnimObject {
public:
  TAnimObject();
  virtual ~TAnimObject();
  TAnimObject(const TAnimObject&) = delete;
  TAnimObject& operator=(const TAnimObject&) = delete;

  // "IMG", "GIF" or "TXT": the value of the "ObjType" key.
  virtual std::string ObjType() const = 0;
  // The object's own section of the description text (section line, key lines, one
  // empty line; CR LF line ends): the common keys, then the kind's (objects/uObjectKeys.h).
  virtual std::string GetData();
  // st is the whole description text; reads section "Obj" + ObjIndex.
  void SetData(const std::string& st);
  // The same from a description that is already parsed (the list parses it once for all
  // objects). The kind's keys are read first, then the common ones.
  virtual void ReadData(const TMemIniFile& ini);

  // Playback. Init prepares a run (picture, bounds, start position, display cycle);
  // Play = the object's own Stop, its own Init, then the motion thread runs; Stop pauses
  // it: no step starts once it is called, and it returns once a step under way has
  // finished. The second Play also takes the frame it plays in (DisplayRect, ImgWidth,
  // ImgHeight), set between the Stop and the Init, so that no step of a run that is being
  // restarted reads them while they change.
  virtual void Init();
  virtual void Play();
  void Play(const TRect& displayRect, int32_t imgWidth, int32_t imgHeight);
  virtual void Stop();
  // The player's pause: a playing object's motion thread sleeps, with no timer, until
  // Release, and the object stays where it is (Stop and Play would start it over).
  void Hold();
  void Release();

  // One motion step: display cycle, counters, motion rule, facing. The motion thread runs
  // it every 5 ms; offline rendering and tests call it directly.
  void Animate();
  void UpdateCounters();
  // Directions, scale factors and the start position; run by Init and when an object is
  // shown again with ResetPos.
  void ResetMotion();
  // True (the default): Play runs the steps on the object's own thread. False: the caller
  // runs Animate (offline rendering); no thread is started.
  bool Threaded() const { return FThreaded; }
  void SetThreaded(bool v) { FThreaded = v; }
  // The blend weight 0..255 of the object's pixels: Init sets it from Opacity, the fades
  // change it. A caption's CurrOpacity is the same value.
  int32_t MasterAlpha() const { return FMasterAlpha.load(std::memory_order_relaxed); }
  void SetMasterAlpha(int32_t v) { FMasterAlpha.store(v, std::memory_order_relaxed); }
  // Opacity in tenths -> alpha: nearest(Opacity * 2550 / 100), held to 0..255.
  static int32_t OpacityToAlpha(int32_t opacity);
  // The renderer calls this before it reads Bmp in a frame; a GIF swaps in its newest
  // painted frame here.
  virtual void LatchFrame() {}

  int32_t ObjIndex() const { return FIdx; }
  void SetObjIndex(int32_t i) { FIdx = i; }
  std::string SectionName() const { return "Obj" + std::to_string(FIdx); }

  // Position. The anchor (FLeft, FTop) is the object's centre in design pixels; Left and
  // Top are its top-left corner in frame pixels.
  int32_t Left() const;
  int32_t Top() const;
  double DblLeft() const { return FLeft.load(std::memory_order_relaxed); }
  double DblTop() const { return FTop.load(std::memory_order_relaxed); }
  void SetDblLeft(double v);
  void SetDblTop(double v);
  int32_t IntLeft() const { return FIntLeft.load(std::memory_order_relaxed); }
  int32_t IntTop() const { return FIntTop.load(std::memory_order_relaxed); }
  double WidthScale() const { return FWidthScale.load(std::memory_order_relaxed); }
  double HeightScale() const { return FHeightScale.load(std::memory_order_relaxed); }

  // Set by the renderer before playback, while the object is stopped (or through Play).
  void SetDisplayRect(const TRect& r) { FDisplayRect = r; }
  const TRect& DisplayRect() const { return FDisplayRect; }
  void SetImgWidth(int32_t v) { FImgWidth = v; }
  void SetImgHeight(int32_t v) { FImgHeight = v; }
  int32_t ImgWidth() const { return FImgWidth; }
  int32_t ImgHeight() const { return FImgHeight; }

  // Read by the renderer every frame.
  bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
  void SetEnabled(bool v) { FEnabled.store(v, std::memory_order_relaxed); }
  bool Visible() const { return FVisible.load(std::memory_order_relaxed); }
  void SetVisible(bool v) { FVisible.store(v, std::memory_order_relaxed); }
  bool Flip() const { return FFlip.load(std::memory_order_relaxed); }
  void SetFlip(bool v) { FFlip.store(v, std::memory_order_relaxed); }
  bool OffScreen() const { return FOffScreen.load(std::memory_order_relaxed); }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool v) { FScaled = v; }
  int32_t ObjWidth() const { return FObjWidth; }
  int32_t ObjHeight() const { return FObjHeight; }
  TBitmap32& Bmp() { return FBmp; }
  TBitmap32& FlipBmp() { return FFlipBmp; }
  const TBitmap32& Bmp() const { return FBmp; }
  const TBitmap32& FlipBmp() const { return FFlipBmp; }
  bool MoveThreadRunning() const { return FMoveThreadRunning.load(std::memory_order_relaxed); }
  int32_t StartTick() const { return FStartTick.load(std::memory_order_relaxed); }
  int32_t DisplayDelay() const { return FDisplayDelay.load(std::memory_order_relaxed); }
  const TRect& BoundRect() const { return FBoundRect; }
  bool UseTimer() const { return FUseTimer; }
  void SetUseTimer(bool v) { FUseTimer = v; }

  // Stored settings (description keys).
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t v) { FWidth = v; }
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t v) { FHeight = v; }
  const TRect& MoveAreaRect() const { return FMoveAreaRect; }
  void SetMoveAreaRect(const TRect& r) { FMoveAreaRect = r; }
  int32_t WidthSize() const { return FWidthSize; }
  void SetWidthSize(int32_t v) { FWidthSize = v; }
  int32_t HeightSize() const { return FHeightSize; }
  void SetHeightSize(int32_t v) { FHeightSize = v; }
  int32_t Speed() const { return FSpeed; }
  void SetSpeed(int32_t v) { FSpeed = v; }
  TInitialPos InitialPos() const { return FInitialPos; }
  void SetInitialPos(TInitialPos v) { FInitialPos = v; }
  TDirection InitialDir() const { return FInitialDir; }
  void SetInitialDir(TDirection v) { FInitialDir = v; }
  TPosition PosLeftType() const { return FPosLeftType; }
  void SetPosLeftType(TPosition v) { FPosLeftType = v; }
  TPosition PosTopType() const { return FPosTopType; }
  void SetPosTopType(TPosition v) { FPosTopType = v; }
  int32_t PosLeft() const { return FPosLeft; }
  void SetPosLeft(int32_t v) { FPosLeft = v; }
  int32_t PosTop() const { return FPosTop; }
  void SetPosTop(int32_t v) { FPosTop = v; }
  TFacing ObjFacing() const { return FObjFacing; }
  void SetObjFacing(TFacing v) { FObjFacing = v; }
  int32_t Opacity() const { return FOpacity; }
  void SetOpacity(int32_t v) { FOpacity = v; }
  int32_t DisplaySec() const { return FDisplaySec; }
  void SetDisplaySec(int32_t v) { FDisplaySec = v; }
  TDisplayDurationType DisplayDurationType() const { return FDisplayDurationType; }
  void SetDisplayDurationType(TDisplayDurationType v) { FDisplayDurationType = v; }
  int32_t DisplayDurationSec() const { return FDisplayDurationSec; }
  void SetDisplayDurationSec(int32_t v) { FDisplayDurationSec = v; }
  int32_t DisplayDurationCycle() const { return FDisplayDurationCycle; }
  void SetDisplayDurationCycle(int32_t v) { FDisplayDurationCycle = v; }
  TMotion Motion() const { return FMotion; }
  void SetMotion(TMotion v) { FMotion = v; }
  int32_t MotionSpeed() const { return FMotionSpeed; }
  void SetMotionSpeed(int32_t v) { FMotionSpeed = v; }
  TMotionAreaType MotionAreaType() const { return FMotionAreaType; }
  void SetMotionAreaType(TMotionAreaType v) { FMotionAreaType = v; }
  bool DirFlip() const { return FDirFlip; }
  void SetDirFlip(bool v) { FDirFlip = v; }
  bool Redisplay() const { return FRedisplay; }
  void SetRedisplay(bool v) { FRedisplay = v; }
  int32_t RedisplayDelay() const { return FRedisplayDelay; }
  void SetRedisplayDelay(int32_t v) { FRedisplayDelay = v; }
  int32_t RedisplayTimes() const { return FRedisplayTimes; }
  void SetRedisplayTimes(int32_t v) { FRedisplayTimes = v; }
  bool ResetPos() const { return FResetPos; }
  void SetResetPos(bool v) { FResetPos = v; }
  bool RestrictArea() const { return FRestrictArea; }
  void SetRestrictArea(bool v) { FRestrictArea = v; }
  TSetEdge OffScreenOpt() const { return FOffScreenOpt; }
  void SetOffScreenOpt(TSetEdge v) { FOffScreenOpt = v; }
  TEffect AppearEffect() const { return FAppearEffect; }
  void SetAppearEffect(TEffect v) { FAppearEffect = v; }
  int32_t AppearEffectDur() const { return FAppearEffectDur; }
  void SetAppearEffectDur(int32_t v) { FAppearEffectDur = v; }
  TEffect DisappearEffect() const { return FDisappearEffect; }
  void SetDisappearEffect(TEffect v) { FDisappearEffect = v; }
  int32_t DisappearEffectDur() const { return FDisappearEffectDur; }
  void SetDisappearEffectDur(int32_t v) { FDisappearEffectDur = v; }

protected:
  friend struct TObjectKeyTable;  // the description's keys name the stored fields
  // Ends and joins the motion thread; every kind's destructor calls it first, so that no
  // step runs while the object is torn down.
  void EndMotion();
  // The fade alpha for t ms of a fade of d seconds (appear: t from the start, disappear:
  // t to the end).
  void SetFadeAlpha(int64_t t, int32_t d, bool appear);
  void DisplayCycle(uint32_t now);
  void Move();

  // Fields in the order of the object model. Motion state first.
  std::atomic<double> FLeft{0.0};
  std::atomic<double> FTop{0.0};
  std::atomic<int64_t> FCounter{0};  // the steps made; atomic so that it can be watched
  double XBounceCtr = 0.0;
  int32_t XBounceDir = 0;
  double YBounceCtr = 0.0;
  int32_t YBounceDir = 0;
  int32_t XSpeed = 500;
  int32_t YSpeed = 1000;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FImgWidth = 0;
  int32_t FImgHeight = 0;
  std::atomic<double> FWidthScale{0.0};
  std::atomic<double> FHeightScale{0.0};
  std::unique_ptr<TObjectThread> FThread;  // created paused with the object
  bool FThreaded = true;
  std::atomic<int32_t> FMasterAlpha{255};
  bool FScaled = false;
  int32_t FSpeed = 100;
  TRect FMoveAreaRect;
  TRect FBoundRect;
  TRect FDisplayRect;
  TMotion FMotion = mStill;
  int32_t FObjWidth = 0;
  int32_t FObjHeight = 0;
  TBitmap32 FFlipBmp;
  TBitmap32 FBmp;
  int32_t FPosTop = 0;
  int32_t FPosLeft = 0;
  TFacing FObjFacing = fcLeft;
  int32_t FDisplaySec = 0;
  TDisplayDurationType FDisplayDurationType = ddForever;
  int32_t FDisplayDurationSec = 0;
  int32_t FDisplayDurationCycle = 0;
  int32_t FMotionSpeed = 0;
  TMotionAreaType FMotionAreaType = maUseImage;
  int32_t FOpacity = 0;
  TInitialPos FInitialPos = ipCustom;
  TDirection FInitialDir = dRandom;
  bool FDirFlip = false;
  int32_t FIdx = 0;
  TPosition FPosTopType = poCustom;
  TPosition FPosLeftType = poCustom;
  std::atomic<bool> FFlip{false};
  std::atomic<bool> FVisible{false};
  std::atomic<bool> FMoveThreadRunning{false};
  double FAimX = 0.0;
  double FAimY = 0.0;
  int32_t FAimDirX = 0;
  int32_t FAimDirY = 0;
  int32_t FAimCtr = 0;
  int32_t FAimTime = 0;
  bool FRedisplay = false;
  bool FResetPos = false;
  std::atomic<bool> FEnabled{true};
  std::atomic<int32_t> FStartTick{0};
  bool FRestrictArea = false;
  int32_t FHDir = 0;
  int32_t FVDir = 0;
  int32_t FHeightSize = 0;
  int32_t FWidthSize = 0;
  bool FUseTimer = true;
  int32_t FRedisplayTimes = 0;
  int32_t FRedisplayDelay = 0;
  TSetEdge FOffScreenOpt = 0;
  std::atomic<bool> FOffScreen{false};
  std::atomic<int32_t> FDisplayDelay{0};
  TEffect FAppearEffect = eNone;
  int32_t FAppearEffectDur = 0;
  TEffect FDisappearEffect = eNone;
  int32_t FDisappearEffectDur = 0;
  std::atomic<int32_t> FIntLeft{0};
  std::atomic<int32_t> FIntTop{0};
  TMemIniFile FDataStr;  // the description as last written or read
};

}  // namespace lumi
