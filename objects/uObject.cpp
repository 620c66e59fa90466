#include "objects/uObject.h"

#include <utility>

#include "config/uFolders.h"
#include "core/uMath.h"
#include "core/uPaths.h"
#include "core/uRandom.h"
#include "core/uTextCodec.h"
#include "objects/uObjectThread.h"

namespace lumi {
namespace {

const char* const kLineBreak = "\r\n";

// Enumerations are one byte: a stored integer keeps its low byte, as a one-byte field
// would, and is written back as that byte's ordinal.
template <typename E>
E ReadEnum(const TMemIniFile& ini, const std::string& sec, const char* key, E def) {
  return static_cast<E>(static_cast<uint8_t>(ini.ReadInteger(sec, key, static_cast<int32_t>(def))));
}

template <typename E>
void WriteEnum(TMemIniFile& ini, const std::string& sec, const char* key, E value) {
  ini.WriteInteger(sec, key, static_cast<int32_t>(value));
}

std::string CommonImagesDir() { return GetCommonDir() + "images/"; }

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

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + kLineBreak;
  return s;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string ShortenObjectFileName(const std::string& fileName) {
  // ExtractFilePath keeps the trailing delimiter, so it compares with the folder as is.
  if (ExtractFilePath(fileName) == CommonImagesDir()) return ExtractFileName(fileName);
  return fileName;
}

std::string ExpandObjectFileName(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  return CommonImagesDir() + ExtractFileName(fileName);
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
  TMemIniFile& d = FDataStr;
  d.WriteInteger(sec, "Left", Left());
  d.WriteInteger(sec, "Top", Top());
  d.WriteInteger(sec, "Width", FWidth);
  d.WriteInteger(sec, "Height", FHeight);
  d.WriteBool(sec, "Scaled", FScaled);
  d.WriteInteger(sec, "MoveAreaRectleft", FMoveAreaRect.Left);
  d.WriteInteger(sec, "MoveAreaRecttop", FMoveAreaRect.Top);
  d.WriteInteger(sec, "MoveAreaRectright", FMoveAreaRect.Right);
  d.WriteInteger(sec, "MoveAreaRectbottom", FMoveAreaRect.Bottom);
  d.WriteInteger(sec, "WidthSize", FWidthSize);
  d.WriteInteger(sec, "HeightSize", FHeightSize);
  d.WriteInteger(sec, "Speed", FSpeed);
  WriteEnum(d, sec, "InitialPos", FInitialPos);
  WriteEnum(d, sec, "InitialDir", FInitialDir);
  WriteEnum(d, sec, "PosLeftType", FPosLeftType);
  WriteEnum(d, sec, "PosTopType", FPosTopType);
  d.WriteInteger(sec, "PosLeft", FPosLeft);
  d.WriteInteger(sec, "PosTop", FPosTop);
  WriteEnum(d, sec, "ObjFacing", FObjFacing);
  d.WriteInteger(sec, "Opacity", FOpacity);
  d.WriteInteger(sec, "DisplaySec", FDisplaySec);
  WriteEnum(d, sec, "DisplayDurationType", FDisplayDurationType);
  d.WriteInteger(sec, "DisplayDurationSec", FDisplayDurationSec);
  d.WriteInteger(sec, "DIsplayDurationCycle", FDisplayDurationCycle);
  WriteEnum(d, sec, "Motion", FMotion);
  d.WriteInteger(sec, "MotionSpeed", FMotionSpeed);
  WriteEnum(d, sec, "MotionAreaType", FMotionAreaType);
  d.WriteBool(sec, "DirFlip", FDirFlip);
  d.WriteBool(sec, "Redisplay", FRedisplay);
  d.WriteInteger(sec, "RedisplayDelay", FRedisplayDelay);
  d.WriteInteger(sec, "RedisplayTimes", FRedisplayTimes);
  d.WriteBool(sec, "ResetPos", FResetPos);
  d.WriteBool(sec, "RestrictArea", FRestrictArea);
  d.WriteString(sec, "OffScreenOpt", OffScreenOptToText(FOffScreenOpt));
  WriteEnum(d, sec, "AppearEffect", FAppearEffect);
  d.WriteInteger(sec, "AppearEffectDur", FAppearEffectDur);
  WriteEnum(d, sec, "DisappearEffect", FDisappearEffect);
  d.WriteInteger(sec, "DisappearEffectDur", FDisappearEffectDur);
  return std::string();
}

void TAnimObject::SetData(const std::string& st) {
  FDataStr.SetText(st);
  ReadData(FDataStr);
}

void TAnimObject::ReadData(const TMemIniFile& ini) { ReadCommonData(ini); }

void TAnimObject::ReadCommonData(const TMemIniFile& ini) {
  const std::string sec = SectionName();
  // "Left", "Top" and "InitialPos" are written for the studio but never read back.
  FWidth = ini.ReadInteger(sec, "Width", FWidth);
  FHeight = ini.ReadInteger(sec, "Height", FHeight);
  FScaled = ini.ReadBool(sec, "Scaled", true);
  FScaled = true;  // stored objects are always drawn scaled, whatever the file says
  FMoveAreaRect.Left = ini.ReadInteger(sec, "MoveAreaRectleft", FMoveAreaRect.Left);
  FMoveAreaRect.Top = ini.ReadInteger(sec, "MoveAreaRecttop", FMoveAreaRect.Top);
  FMoveAreaRect.Right = ini.ReadInteger(sec, "MoveAreaRectright", FMoveAreaRect.Right);
  FMoveAreaRect.Bottom = ini.ReadInteger(sec, "MoveAreaRectbottom", FMoveAreaRect.Bottom);
  FWidthSize = ini.ReadInteger(sec, "WidthSize", 100);
  FHeightSize = ini.ReadInteger(sec, "HeightSize", 100);
  FSpeed = ini.ReadInteger(sec, "Speed", 10);
  FInitialDir = ReadEnum(ini, sec, "InitialDir", FInitialDir);
  FPosLeftType = ReadEnum(ini, sec, "PosLeftType", poCustom);
  FPosTopType = ReadEnum(ini, sec, "PosTopType", poCustom);
  FPosLeft = ini.ReadInteger(sec, "PosLeft", 100);
  FPosTop = ini.ReadInteger(sec, "PosTop", 100);
  FObjFacing = ReadEnum(ini, sec, "ObjFacing", fcRight);
  FOpacity = ini.ReadInteger(sec, "Opacity", 10);
  FDisplaySec = ini.ReadInteger(sec, "DisplaySec", 0);
  FDisplayDurationType = ReadEnum(ini, sec, "DisplayDurationType", ddForever);
  FDisplayDurationSec = ini.ReadInteger(sec, "DisplayDurationSec", 60);
  FDisplayDurationCycle = ini.ReadInteger(sec, "DIsplayDurationCycle", 10);
  FMotion = ReadEnum(ini, sec, "Motion", mStill);
  FMotionSpeed = ini.ReadInteger(sec, "MotionSpeed", 10);
  FMotionAreaType = ReadEnum(ini, sec, "MotionAreaType", maUseImage);
  FDirFlip = ini.ReadBool(sec, "DirFlip", false);
  FRedisplay = ini.ReadBool(sec, "Redisplay", true);
  FRedisplayDelay = ini.ReadInteger(sec, "RedisplayDelay", 30);
  FRedisplayTimes = ini.ReadInteger(sec, "RedisplayTimes", 0);
  FResetPos = ini.ReadBool(sec, "ResetPos", true);
  FRestrictArea = ini.ReadBool(sec, "RestrictArea", true);
  FOffScreenOpt = OffScreenOptFromText(ini.ReadString(sec, "OffScreenOpt", "TBLR"));
  FAppearEffect = ReadEnum(ini, sec, "AppearEffect", eNone);
  FAppearEffectDur = ini.ReadInteger(sec, "AppearEffectDur", 2);
  FDisappearEffect = ReadEnum(ini, sec, "DisappearEffect", eNone);
  FDisappearEffectDur = ini.ReadInteger(sec, "DisappearEffectDur", 2);
}

// ---- TAnimImgObject ----

void TAnimImgObject::ReadFilename(const TMemIniFile& ini) {
  FFilename = ExpandObjectFileName(ini.ReadString(SectionName(), "Filename", FFilename));
}

void TAnimImgObject::WriteFilename() {
  FDataStr.WriteString(SectionName(), "Filename", ShortenObjectFileName(FFilename));
}

// ---- TImgObject ----

TImgObject::TImgObject() = default;

std::string TImgObject::GetData() {
  TAnimObject::GetData();
  const std::string sec = SectionName();
  FDataStr.WriteString(sec, "ObjType", ObjType());
  WriteFilename();
  FDataStr.WriteBool(sec, "Transparent", FTransparent);
  WriteEnum(FDataStr, sec, "TransparentType", FTransparentType);
  FDataStr.WriteInteger(sec, "TransparentColor", FTransparentColor);
  return FDataStr.Text(kLineBreak);
}

void TImgObject::ReadData(const TMemIniFile& ini) {
  const std::string sec = SectionName();
  ReadFilename(ini);
  FTransparent = ini.ReadBool(sec, "Transparent", true);
  // A PNG brings its own transparency; other formats key on their bottom-left pixel.
  const TTransparentType def = UpperCaseAscii(ExtractFileExt(FFilename)) == ".PNG" ? ttGif : ttAuto;
  FTransparentType = ReadEnum(ini, sec, "TransparentType", def);
  FTransparentColor = ini.ReadInteger(sec, "TransparentColor", FTransparentColor);
  ReadCommonData(ini);
}

// ---- TGifObject ----

std::string TGifObject::GetData() {
  TAnimObject::GetData();
  const std::string sec = SectionName();
  FDataStr.WriteString(sec, "ObjType", ObjType());
  WriteFilename();
  FDataStr.WriteInteger(sec, "AnimSpeed", FAnimSpeed);
  FDataStr.WriteBool(sec, "Transparent", FTransparent);
  WriteEnum(FDataStr, sec, "TransparentType", FTransparentType);
  FDataStr.WriteInteger(sec, "TransparentColor", FTransparentColor);
  FDataStr.WriteBool(sec, "RefreshFrame", FRefreshFrame);
  return FDataStr.Text(kLineBreak);
}

void TGifObject::ReadData(const TMemIniFile& ini) {
  const std::string sec = SectionName();
  ReadFilename(ini);
  FAnimSpeed = ini.ReadInteger(sec, "AnimSpeed", 10);
  FTransparent = ini.ReadBool(sec, "Transparent", true);
  FTransparentType = ReadEnum(ini, sec, "TransparentType", ttGif);
  FTransparentColor = ini.ReadInteger(sec, "TransparentColor", FTransparentColor);
  FRefreshFrame = ini.ReadBool(sec, "RefreshFrame", false);
  ReadCommonData(ini);
}

// ---- TTextObject ----

TTextObject::TTextObject() { SetCurrOpacity(0); }

TTextObject::~TTextObject() { EndMotion(); }

std::string TTextObject::GetData() {
  TAnimObject::GetData();
  const std::string sec = SectionName();
  FDataStr.WriteString(sec, "ObjType", ObjType());
  FDataStr.WriteString(sec, "Text", EncodeText(JoinTextLines(FText)));
  FDataStr.WriteInteger(sec, "TextColor", FColor);
  FDataStr.WriteInteger(sec, "FontSize", FFontSize);
  FDataStr.WriteInteger(sec, "Position", FPosition);
  FDataStr.WriteString(sec, "Font", FFont);
  return FDataStr.Text(kLineBreak);
}

void TTextObject::ReadData(const TMemIniFile& ini) {
  const std::string sec = SectionName();
  FText = SplitTextLines(DecodeText(ini.ReadString(sec, "Text", "")));
  FColor = ini.ReadInteger(sec, "TextColor", 16777215);
  FFontSize = ini.ReadInteger(sec, "FontSize", 20);
  FPosition = ini.ReadInteger(sec, "Position", 0);
  FFont = ini.ReadString(sec, "Font", "Arial");
  ReadCommonData(ini);
}

// ---- TAnimObjects ----

TAnimObjects::~TAnimObjects() { Clear(); }

void TAnimObjects::Add(std::unique_ptr<TAnimObject> obj) {
  obj->SetObjIndex(Count());
  obj->SetThreaded(FThreaded);
  FObjects.push_back(std::move(obj));
}

void TAnimObjects::Delete(int32_t idx) {
  FObjects[static_cast<size_t>(idx)].reset();
  FObjects.erase(FObjects.begin() + idx);
  for (int32_t i = idx; i < Count(); ++i) FObjects[static_cast<size_t>(i)]->SetObjIndex(i);
}

void TAnimObjects::Swap(int32_t srcIdx, int32_t destIdx) {
  std::swap(FObjects[static_cast<size_t>(srcIdx)], FObjects[static_cast<size_t>(destIdx)]);
  FObjects[static_cast<size_t>(srcIdx)]->SetObjIndex(srcIdx);
  FObjects[static_cast<size_t>(destIdx)]->SetObjIndex(destIdx);
}

void TAnimObjects::Clear() {
  // Destroyed one by one in list order, each ending its own threads first.
  for (auto& o : FObjects) o.reset();
  FObjects.clear();
}

void TAnimObjects::CreateObjectsFromData(const std::string& st) {
  Clear();
  TMemIniFile ini;
  ini.SetText(st);
  for (int32_t i = 0; i <= kMaxObjectSection; ++i) {
    const std::string type = ini.ReadString("Obj" + std::to_string(i), "ObjType", "");
    std::unique_ptr<TAnimObject> obj;
    if (type == "GIF") obj = std::make_unique<TGifObject>();
    else if (type == "IMG") obj = std::make_unique<TImgObject>();
    else if (type == "TXT") obj = std::make_unique<TTextObject>();
    else continue;
    TAnimObject* o = obj.get();
    // Add first: the object reads the section numbered by its list index.
    Add(std::move(obj));
    o->ReadData(ini);
  }
}

std::string TAnimObjects::SaveAsData() {
  std::string out;
  for (auto& o : FObjects) out += kLineBreak + o->GetData();
  return out;
}

}  // namespace lumi
