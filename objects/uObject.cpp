/*
 * Turns objects into description text and back, and keeps the list that owns them. A list built
 * from text parses it once, adds an object per recognised section and lets each read its keys,
 * while saving joins the sections the objects render. Picture names are shortened against the
 * common images folder and expanded again, with a per-thread project path steering the search
 * while a scope object lives. An object's index doubles as its section number, so the list
 * renumbers after each change of order.
 */
#include "objects/uObject.h"

#include <utility>

#include "config/uFolders.h"
#include "core/uMath.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uRandom.h"
#include "core/uStoredFiles.h"
#include "objects/uObjectKeys.h"
#include "objects/uObjectThread.h"

namespace lumi {
namespace {

const char* const kLineBreak = "\r\n";


}  // namespace

// ---- helpers of the description text ----

std::string OffScreenOptToText(TSetEdge opt) {
  // Bits above the four edges leave no trace in the text. eTop and eLeft together are 1 | 4 = 5
  // and give "TL"; a stored "LT" also reads as 5 and is written back as "TL".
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

// An empty line survives: "a\r\n\nb" gives "a", "" and "b". A line that itself holds a break does
// not return whole after JoinTextLines, but as several lines.
std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
      // an empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string CommonImagesDir() { return GetCommonDir() + "images/"; }

// The folder must match exactly, so a file in a subfolder of it keeps its full path.
std::string ShortenObjectFileName(const std::string& fileName) {
  // ExtractFilePath keeps the trailing delimiter, so it compares with the folder as is.
  if (ExtractFilePath(fileName) == CommonImagesDir()) return ExtractFileName(fileName);
  return fileName;
}

namespace {
// Kept per thread, so a load on one thread does not change how names expand on another. The flag
// is separate from the path, so even an empty project path counts as set.
thread_local std::string t_projectPath;
thread_local bool t_haveProject = false;
}  // namespace

// The outer values are saved before the body overwrites them, so scopes can nest; they must end in
// reverse order, on the thread that began them.
TObjectFileBase::TObjectFileBase(const std::string& projectPath)
    : FPrevious(t_projectPath), FHadPrevious(t_haveProject) {
  t_projectPath = projectPath;
  t_haveProject = true;
}

TObjectFileBase::~TObjectFileBase() {
  t_projectPath = FPrevious;
  t_haveProject = FHadPrevious;
}

// A name that exists is returned untouched. The last fallback drops any folder from the name and
// does not check that the result exists; a blank name yields just the folder.
std::string ExpandObjectFileName(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  if (t_haveProject && !TrimWhite(fileName).empty()) {
    const TStoredFile f = LocateStoredFile(TrimWhite(fileName), t_projectPath, CommonImagesDir());
    return f.Found.empty() ? fileName : f.Found;
  }
  // Trimmed as the description reader trims a value, so that the name written back reads
  // back the same.
  return CommonImagesDir() + TrimWhite(ExtractFileName(fileName));
}

// ---- TAnimObject ----

TAnimObject::TAnimObject() : FThread(std::make_unique<TObjectThread>(*this)) {
  // Objects created together must not share a random sequence.
  Randomize();
}

TAnimObject::~TAnimObject() { EndMotion(); }

// A scaled object grows with the frame, so its half width is scaled too; otherwise only the anchor
// is. With anchor 100, width 40 and scale 2, the results are 160 and 180.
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

// The anchor is stored first because Left() reads it back. Changing the object's width or Scaled
// afterwards does not refresh FIntLeft by itself.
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
  return FDataStr.Text(kLineBreak);
}

// Leaves the text in FDataStr, whereas a direct ReadData call does not touch that member.
void TAnimObject::SetData(const std::string& st) {
  FDataStr.SetText(st);
  ReadData(FDataStr);
}

void TAnimObject::ReadData(const TMemIniFile& ini) {
  const std::string sec = SectionName();
  ReadObjectKeys(ini, sec, *this, ObjectKindKeys(ObjType()));
  ReadObjectKeys(ini, sec, *this, CommonObjectKeys());
}

// ---- TImgObject ----

TImgObject::TImgObject() = default;

// ---- TTextObject ----

TTextObject::TTextObject() { SetCurrOpacity(0); }

// The base destructor calls EndMotion again, so it must tolerate a second call.
TTextObject::~TTextObject() { EndMotion(); }

// ---- TAnimObjects ----

TAnimObjects::~TAnimObjects() { Clear(); }

void TAnimObjects::Add(std::unique_ptr<TAnimObject> obj) {
  // Count() is taken before the append, so it equals the position the object is about to get.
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
    // Moving obj into the list empties it, so the plain pointer is kept for the read that follows.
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
