#pragma once
// Animated objects: pictures (TImgObject), animated GIFs (TGifObject) and captions
// (TTextObject) shown over the living picture, the list that holds a project's objects
// (TAnimObjects), and the object description text that stores them.
//
// Description text: INI-style 8-bit text with CR LF lines, one section "Obj<n>" per object
// (n = the object's index, no leading zeros), "key=value" lines with no spaces around "=",
// integers in decimal, enumerations as their ordinal, Booleans "1"/"0" (any integer other
// than 0 reads as true). A missing key, or an integer that does not parse, reads as the
// key's default. Texts (file names, font names, caption bytes) are kept as their bytes.
//
// Who calls what:
//  - the project loader calls TAnimObjects::CreateObjectsFromData, the project writer
//    SaveAsData, the studio tool prints ObjType() and GetData(); all on the main thread,
//    while no object is playing;
//  - the player points image and GIF objects at their extracted files (SetFilename);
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
#include <utility>
#include <vector>

#include "core/uBitmap32.h"
#include "core/uIniFiles.h"
#include "core/uTypes.h"

namespace lumi {

class TObjectThread;
class TGifImage;
class TGifPainter;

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
enum TTransparentType : uint8_t { ttGif, ttAuto, ttManual };
enum TEdge : uint8_t { eTop, eBottom, eLeft, eRight };
// Set of TEdge: bit 0 eTop, bit 1 eBottom, bit 2 eLeft, bit 3 eRight.
using TSetEdge = uint8_t;
constexpr TSetEdge EdgeBit(TEdge e) { return static_cast<TSetEdge>(1u << e); }
constexpr TSetEdge kAllEdges = 0x0F;
enum TEffect : uint8_t { eNone, eFade };

// "OffScreenOpt": one capital per enabled edge, always in the order T, B, L, R. Reading
// starts from the empty set and adds the edge of each of the four capitals found anywhere
// in the value (case-sensitive; other characters ignored).
std::string OffScreenOptToText(TSetEdge opt);
TSetEdge OffScreenOptFromText(const std::string& text);

// Caption lines <-> one text: every line followed by CR LF; splitting breaks at CR LF, CR
// or LF, and a final line break ends the last line rather than starting an empty one.
std::string JoinTextLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitTextLines(const std::string& text);

// Picture file names in the description: a file in the common images folder is written as
// its bare name; a name read that names no existing file is looked up in that folder.
std::string ShortenObjectFileName(const std::string& fileName);
std::string ExpandObjectFileName(const std::string& fileName);
std::string CommonImagesDir();  // the common folder's "images/"

// While one lives on this thread, an object file name that does not exist is looked for
// beside that project file and below its folder (core/uStoredFiles.h) before the common
// folder; a name found nowhere is then kept as stored, so that whoever needs the file can
// say every place it looked at. Project loading holds one for its objects.
class TObjectFileBase {
public:
  explicit TObjectFileBase(const std::string& projectPath);
  ~TObjectFileBase();
  TObjectFileBase(const TObjectFileBase&) = delete;
  TObjectFileBase& operator=(const TObjectFileBase&) = delete;

private:
  std::string FPrevious;
  bool FHadPrevious;
};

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
  void Reset() {}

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
  int32_t DIsplayDurationCycle() const { return FDisplayDurationCycle; }
  void SetDIsplayDurationCycle(int32_t v) { FDisplayDurationCycle = v; }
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

// Base of the two bitmap kinds: the picture file and its transparency settings.
class TAnimImgObject : public TAnimObject {
public:
  // Full path of the picture file.
  const std::string& Filename() const { return FFilename; }
  void SetFilename(const std::string& v) { FFilename = v; }
  TColor32 BackgroundColor() const { return FBackgroundColor; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; }
  TTransparentType TransparentType() const { return FTransparentType; }
  void SetTransparentType(TTransparentType v) { FTransparentType = v; }
  // Windows colour 0x00BBGGRR; negative values name system colours and are kept as stored.
  int32_t TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(int32_t v) { FTransparentColor = v; }

protected:
  friend struct TObjectKeyTable;

  std::string FFilename;
  TColor32 FBackgroundColor = 0;  // key colour: pixels of exactly this value are not drawn
  bool FTransparent = false;
  TTransparentType FTransparentType = ttGif;
  int32_t FTransparentColor = 0;
};

// A still picture; a PNG brings its own alpha channel.
class TImgObject : public TAnimImgObject {
public:
  TImgObject();
  ~TImgObject() override;
  std::string ObjType() const override { return "IMG"; }
  // Loads the picture (through the picture codecs), sets the alpha from
  // Opacity and runs the base Init. A missing file leaves everything as it is; a file
  // that cannot be read leaves the object without a picture, with a warning on stderr.
  void Init() override;
  // Throws ELumiError when the file exists but cannot be read.
  void LoadImage(const std::string& fileName);

  // The per-pixel rules of the drawing: F source, B destination, M blend weight.
  void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const;
  // The blend weight of column X, row Y of the drawn part (own size only).
  void PixelGetAlpha(int32_t X, int32_t Y, TColor32& alpha) const;
  // Whether the drawing takes the weight per pixel from the PNG's alpha.
  bool UsesPixelAlpha() const { return FTransparent && FTransparentType == ttGif && FPngHasAlpha; }
  // Whether pixels equal to the key colour are skipped.
  bool SkipsKeyColor() const { return FTransparent && !(FPngImg && FTransparentType == ttGif); }

  bool Png() const { return FPngImg; }
  bool PngHasAlpha() const { return FPngHasAlpha; }
  const std::vector<uint8_t>& PngAlpha() const { return FPngAlpha; }
  // The same alphas for the mirrored bitmap (column x holds column width - 1 - x).
  const std::vector<uint8_t>& FlipAlpha() const { return FFlipAlpha; }

protected:
  bool FPngImg = false;
  bool FPngHasAlpha = false;
  std::vector<uint8_t> FPngAlpha;  // one alpha per pixel, rows from the top
  std::vector<uint8_t> FFlipAlpha;
};

// An animated GIF; its frames are painted by a painter thread of its own while it plays.
class TGifObject : public TAnimImgObject {
public:
  TGifObject();
  ~TGifObject() override;
  std::string ObjType() const override { return "GIF"; }
  // Loads the GIF, sets the alpha from Opacity, runs the base Init and shows the first
  // frame. A missing file leaves everything as it is; a GIF that cannot be read (or is too
  // big) leaves the object without a picture, with a warning on stderr.
  void Init() override;
  void LoadGif(const std::string& fileName);
  void Stop() override;
  // Stops the frame painter when it runs.
  void StopThread();
  void LatchFrame() override;
  void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const;

  // AnimSpeed -> percent of the file's own speed, held to 0..1000.
  static int32_t AnimSpeedPercent(int32_t animSpeed);
  static constexpr TColor32 kKeyColor = 0x00FFFF00;
  const TGifImage* Gif() const { return FGif.get(); }

  int32_t AnimSpeed() const { return FAnimSpeed; }
  void SetAnimSpeed(int32_t v) { FAnimSpeed = v; }
  bool RefreshFrame() const { return FRefreshFrame; }
  void SetRefreshFrame(bool v) { FRefreshFrame = v; }
  bool ThreadRunning() const { return FThreadRunning.load(std::memory_order_relaxed); }

protected:
  friend struct TObjectKeyTable;

  std::unique_ptr<TGifImage> FGif;
  std::unique_ptr<TGifPainter> FGifPainter;
  int32_t FAnimSpeed = 0;
  std::atomic<bool> FThreadRunning{false};
  bool FRefreshFrame = false;
};

// A caption: lines of text drawn at one of nine places of the frame.
class TTextObject : public TAnimObject {
public:
  TTextObject();
  ~TTextObject() override;
  std::string ObjType() const override { return "TXT"; }
  // CurrOpacity 255 and Opacity 10 (a caption's stored opacity is not used), then the
  // base Init.
  void Init() override;

  // Lines as bytes: character codes 0..255 (the text codec's range).
  const std::vector<std::string>& Text() const { return FText; }
  void SetText(std::vector<std::string> lines) { FText = std::move(lines); }
  const std::string& Font() const { return FFont; }
  void SetFont(const std::string& v) { FFont = v; }
  // 0 top centre, 1 bottom centre, 2 centre, 3 middle left, 4 middle right, 5 top left,
  // 6 top right, 7 bottom left, 8 bottom right.
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t v) { FPosition = v; }
  int32_t CurrOpacity() const { return MasterAlpha(); }
  void SetCurrOpacity(int32_t v) { SetMasterAlpha(v); }
  // Size at a frame 768 pixels high.
  int32_t FontSize() const { return FFontSize; }
  void SetFontSize(int32_t v) { FFontSize = v; }
  // Windows colour 0x00BBGGRR of the text (key "TextColor").
  int32_t Color() const { return FColor; }
  void SetColor(int32_t v) { FColor = v; }

protected:
  friend struct TObjectKeyTable;

  std::vector<std::string> FText;
  std::string FFont;
  int32_t FPosition = 0;
  int32_t FFontSize = 0;
  int32_t FColor = 0;
};

// A project's objects in drawing order (index 0 drawn first). The list owns its objects,
// and an object's ObjIndex always equals its position. Indices given to Delete and Swap
// must lie in 0..Count()-1.
class TAnimObjects {
public:
  TAnimObjects() = default;
  ~TAnimObjects();
  TAnimObjects(const TAnimObjects&) = delete;
  TAnimObjects& operator=(const TAnimObjects&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FObjects.size()); }
  TAnimObject* Objects(int32_t i) const { return FObjects[static_cast<size_t>(i)].get(); }
  // Appends obj and gives it the index Count() - 1.
  void Add(std::unique_ptr<TAnimObject> obj);
  // Destroys the object at idx; the later objects move down and are renumbered.
  void Delete(int32_t idx);
  // Exchanges two entries and their indices.
  void Swap(int32_t srcIdx, int32_t destIdx);
  void Clear();
  // Whether the objects run their own threads (the default) or the caller steps them;
  // objects added later follow the setting.
  void SetThreaded(bool v);
  // One motion step of every playing object, in list order, on the caller's thread.
  void Step();
  // Replaces the contents with the objects the description text st describes: sections
  // Obj0..Obj100 whose "ObjType" is exactly "GIF", "IMG" or "TXT", in number order.
  void CreateObjectsFromData(const std::string& st);
  // The description text of all objects in list order: CR LF before each section.
  std::string SaveAsData();

  // The highest section number looked at when a description is read.
  static constexpr int32_t kMaxObjectSection = 100;

private:
  std::vector<std::unique_ptr<TAnimObject>> FObjects;
  bool FThreaded = true;
};

}  // namespace lumi
