#include "project/uBundleReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/uAnsiText.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uFdIO.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "project/uZQProject.h"

namespace lumi {

namespace {

// Big blocks: the search runs at memchr speed.
constexpr size_t kBlock = 1 << 20;
// A header is a few hundred bytes; this only keeps a hostile size from exhausting memory.
constexpr int32_t kMaxHeaderSize = 16 << 20;

// The marker is raised at run time from the plain text: the compiler must not fold it into
// a constant, or the player's own file would carry the raised form and find itself.
volatile uint8_t g_raise = 1;

// The first `c` in buf[i, n), or n. Inline and 16 bytes at a time: player files hold the
// marker's first character often enough that a library call per hit costs more.
inline size_t FindByte(const uint8_t* buf, size_t i, size_t n, uint8_t c) {
#ifdef __SSE2__
  const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
  while (i + 16 <= n) {
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i)), needle)));
    if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  while (i < n && buf[i] != c) ++i;
  return i;
}

// Scans one block for the marker, continuing the partial match `k` (characters matched so
// far). Answers the index just after the marker, or -1 with k updated for the next block.
ptrdiff_t ScanBlock(const uint8_t* buf, size_t n, int& k) {
  const auto& m = BundleMarker();
  size_t i = 0;
  for (;;) {
    // A byte that breaks the match is consumed; it is not tried as a new first character.
    while (k > 0) {
      if (i == n) return -1;
      if (buf[i++] != m[static_cast<size_t>(k)]) k = 0;
      else if (++k == kBundleMarkerLength) return static_cast<ptrdiff_t>(i);
    }
    i = FindByte(buf, i, n, m[0]);
    if (i == n) return -1;
    ++i;
    k = 1;
  }
}

bool LocateInFd(int fd, const std::string& path, int64_t& dataPos, int32_t& count) {
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kBlock]);
  int k = 0;
  int64_t base = 0;
  for (;;) {
    ssize_t r = ::pread(fd, buf.get(), kBlock, base);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ELumiError(path + ": cannot read: " + ErrnoText());
    }
    if (r == 0) return false;
    ptrdiff_t end = ScanBlock(buf.get(), static_cast<size_t>(r), k);
    if (end >= 0) {
      dataPos = base + end;
      uint8_t n[4];
      if (!PreadAll(fd, n, 4, dataPos, path))
        throw ELumiError(path + ": the bundle ends right after its marker (no file count)");
      count = GetLE32(n);
      return true;
    }
    base += r;
  }
}

ELumiError TooManyFiles(const std::string& path, int64_t n) {
  return ELumiError(path + ": the bundle claims " + std::to_string(n) + " files, more than the " +
                    std::to_string(kMaxBundleFiles) + " a project can use");
}

// The places of files 0 .. want-1, checked against the file's length before anything is
// written: a count or size that runs past the end refuses the bundle.
std::vector<TBundlePart> PlanBundle(int fd, const std::string& path, int64_t dataPos, int32_t count, int32_t want) {
  int64_t fileSize = FileSizeOf(fd, path);
  int32_t n = std::min(want, count);
  if (n > kMaxBundleFiles) throw TooManyFiles(path, n);
  std::vector<TBundlePart> parts;
  int64_t pos = dataPos + 4;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t b[4];
    if (pos + 4 > fileSize || !PreadAll(fd, b, 4, pos, path))
      throw ELumiError(path + ": bundle file " + std::to_string(i) + " of " + std::to_string(count) +
                       " lies past the end of the file (damaged or cut-short bundle)");
    int64_t size = GetLE32(b);
    if (size < 0) throw ELumiError(path + ": bundle file " + std::to_string(i) + " has a negative size");
    if (size > fileSize - pos - 4)
      throw ELumiError(path + ": bundle file " + std::to_string(i) + " (" + std::to_string(size) +
                       " bytes) runs past the end of the file (damaged or cut-short bundle)");
    parts.push_back({pos + 4, size});
    pos += 4 + size;
  }
  return parts;
}

// Writes the planned files; a target that cannot be created (create(i) throws) is
// reported and skipped. Files from `optional` on (music, sounds, object pictures) that
// cannot be written whole either (a full or small runtime folder) are removed again and
// reported the same way: the show goes on without them. Earlier files must land.
template <class TCreate>
void WriteParts(int fd, const std::string& path, const std::vector<TBundlePart>& parts,
                const std::vector<std::string>& names, std::vector<std::string>* warnings, TCreate create,
                size_t optional = SIZE_MAX, const std::string& folder = std::string()) {
  for (size_t i = 0; i < parts.size(); ++i) {
    int out = -1;
    try {
      out = create(i);
    } catch (const ELumiError& e) {
      if (warnings) warnings->push_back(e.what());
      continue;
    }
    TFd guard(out);
    try {
      int64_t got = CopyRange(fd, parts[i].Offset, out, parts[i].Size, path, names[i]);
      if (got != parts[i].Size) throw ELumiError(path + ": the file shrank while its bundle was read");
      if (!guard.Close()) throw ELumiError(names[i] + ": cannot write: " + ErrnoText());
    } catch (const ELumiError& e) {
      if (i < optional || folder.empty()) throw;
      guard.Reset();
      ::unlink((folder + names[i]).c_str());
      if (warnings) warnings->push_back(std::string(e.what()) + "; the show goes on without it");
    }
  }
}

}  // namespace

const std::array<uint8_t, kBundleMarkerLength>& BundleMarker() {
  static const std::array<uint8_t, kBundleMarkerLength> marker = [] {
    static const char plain[] = "{ZQRESROURCE}";
    std::array<uint8_t, kBundleMarkerLength> m{};
    for (int i = 0; i < kBundleMarkerLength; ++i)
      m[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) + g_raise);
    return m;
  }();
  return marker;
}

TBundleReader::TBundleReader(const std::string& fileName) : FName(fileName), FFd(OpenRegularFile(fileName)) {}

bool TBundleReader::Locate() { return LocateInFd(FFd.Get(), FName, FDataPos, FCount); }

std::vector<TBundlePart> TBundleReader::Plan(int32_t want) const {
  return PlanBundle(FFd.Get(), FName, FDataPos, FCount, want);
}

bool LocateBundle(const std::string& fileName, int64_t& dataPos, int32_t& count) {
  TBundleReader bundle(fileName);
  if (!bundle.Locate()) return false;
  dataPos = bundle.DataPos();
  count = bundle.Count();
  return true;
}

int ExtractBundleFiles(const std::string& fileName, const std::vector<std::string>& names,
                       std::vector<std::string>* warnings, bool replace) {
  TBundleReader bundle(fileName);
  if (!bundle.Locate()) return 0;
  auto parts = bundle.Plan(static_cast<int32_t>(std::min<size_t>(names.size(), INT32_MAX)));
  WriteParts(bundle.Fd(), fileName, parts, names, warnings, [&](size_t i) { return CreatePrivateFile(names[i], replace); });
  return static_cast<int>(parts.size());
}

bool ExtractBundleFile(const std::string& fileName, int32_t index, TRunFolder& folder, const std::string& name) {
  TBundleReader bundle(fileName);
  if (index < 0 || !bundle.Locate() || index >= bundle.Count()) return false;
  auto parts = bundle.Plan(index + 1);
  TFd out(folder.CreateFile(name));
  const std::string target = folder.Path() + name;
  if (CopyRange(bundle.Fd(), parts.back().Offset, out.Get(), parts.back().Size, fileName, target) !=
      parts.back().Size)
    throw ELumiError(fileName + ": the file shrank while its bundle was read");
  return true;
}

const char* BundleNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is not a file name";
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return "has a folder part";
  // A control character in a file name would reach terminals and file managers as a command.
  if (HasControlChar(name)) return "has a control character";
  return nullptr;
}

void CheckBundleName(const std::string& key, const std::string& name) {
  if (const char* why = BundleNameFault(name))
    throw ELumiError("bundle header key \"" + EscapeControls(key) + "\" = \"" + EscapeControls(name) + "\" " + why +
                     "; bundle refused");
}

namespace {

// The checked index of the bundle in `fd`: header, names (Res0..), and the places of the
// files that both the header and the stored count cover.
struct TBundleIndex {
  TMemIniFile Header;
  std::vector<std::string> Names;
  std::vector<TBundlePart> Parts;
};

// The header is read straight from the bundle, so that a refused bundle writes nothing.
bool ReadHeaderText(TBundleReader& bundle, std::string& text) {
  const std::string& source = bundle.FileName();
  if (!bundle.Locate()) return false;
  auto first = bundle.Plan(1);
  if (first.empty()) throw ELumiError(source + ": the bundle holds no files");
  if (first[0].Size > kMaxHeaderSize) throw ELumiError(source + ": the bundle header is implausibly large");
  text.assign(static_cast<size_t>(first[0].Size), '\0');
  if (!PreadAll(bundle.Fd(), text.data(), text.size(), first[0].Offset, source))
    throw ELumiError(source + ": the file shrank while its bundle was read");
  return true;
}

bool ReadIndex(TBundleReader& bundle, TBundleIndex& index) {
  const std::string& source = bundle.FileName();
  std::string text;
  if (!ReadHeaderText(bundle, text)) return false;
  index.Header.SetText(text);
  int32_t n = index.Header.ReadInteger("Header", "ResCount", 0);
  if (n > kMaxBundleFiles) throw TooManyFiles(source, n);
  // One pass over the section: a lookup per name would make a header of many names cost
  // the square of their number.
  std::unordered_map<std::string, const std::string*> values;
  for (const auto& section : index.Header.Sections())
    if (SameText(section.Name, "Header"))
      for (const auto& kv : section.Values) values.try_emplace(UpperCaseAscii(kv.first), &kv.second);
  for (int32_t i = 0; i < n; ++i) {
    std::string key = "Res" + std::to_string(i);
    auto it = values.find(UpperCaseAscii(key));
    std::string name = it == values.end() ? std::string() : *it->second;
    try {
      CheckBundleName(key, name);
    } catch (const ELumiError& e) {
      throw ELumiError(source + ": " + e.what());
    }
    index.Names.push_back(name);
  }
  index.Parts = bundle.Plan(n);
  return true;
}

}  // namespace

bool ReadBundleHeaderText(const std::string& fileName, std::string& text) {
  TBundleReader bundle(fileName);
  return ReadHeaderText(bundle, text);
}

bool ReadBundleIndex(const std::string& fileName, std::vector<TBundleEntry>& entries) {
  entries.clear();
  TBundleReader bundle(fileName);
  TBundleIndex index;
  if (!ReadIndex(bundle, index)) return false;
  for (size_t i = 0; i < index.Parts.size(); ++i) entries.push_back({index.Names[i], index.Parts[i].Size});
  return true;
}

void LoadBundle(const std::string& source, TProject& project, TBundleLoad& result, TBundleLoadForm form,
                const std::string& base) {
  result = TBundleLoad{};
  TBundleReader bundle(source);
  TBundleIndex index;
  if (!ReadIndex(bundle, index)) throw ELumiError("no bundle found in " + source);
  if (index.Names.size() < 2) throw ELumiError(source + ": the bundle lists no project file");
  if (index.Parts.size() < 2) throw ELumiError(source + ": the bundle holds no project file");
  const TMemIniFile& header = index.Header;

  // A folder of this run's own: nothing that was there before is written over, and
  // removing it removes only what this run wrote. The folder goes when this throws.
  auto folder = std::make_unique<TRunFolder>(ExtractFileName(ProgramPath()), base);
  TRunFolder& dir = *folder;
  // Header and project must land first: the project says which of the other files it
  // uses, and only those are written (a bundle padded with thousands of files it never
  // names costs nothing). The rest may be dropped when it does not fit.
  const auto create = [&](const std::vector<std::string>& names) {
    return [&dir, &names](size_t i) { return dir.CreateFile(names[i]); };
  };
  const std::vector<TBundlePart> firstParts(index.Parts.begin(), index.Parts.begin() + 2);
  const std::vector<std::string> firstNames(index.Names.begin(), index.Names.begin() + 2);
  WriteParts(bundle.Fd(), source, firstParts, firstNames, &result.Warnings, create(firstNames), 2, dir.Path());
  result.TempPath = dir.Path();
  for (const auto& name : index.Names) result.Resfile.push_back(dir.Path() + name);
  result.Filename = result.Resfile[1];
  result.ProjectLoaded = project.LoadFromFile(result.Filename);
  if (!result.ProjectLoaded) result.ProjectError = project.LastError();

  std::vector<std::string> used;
  for (int32_t i = 0; i < project.SoundEffectCount(); ++i)
    used.push_back("sound" + std::to_string(i) + ExtractFileExt(project.SoundEffect[static_cast<size_t>(i)].SoundFile));
  for (int32_t i = 0; i < project.Objects().Count(); ++i) {
    TAnimObject& obj = *project.Objects().Objects(i);
    if (ObjectHasFile(obj)) used.push_back("obj" + std::to_string(i) + ExtractFileExt(ObjectFilename(obj)));
  }
  if (form == TBundleLoadForm::blWindow && header.ReadBool("Header", "Music", false))
    used.push_back("music" + ExtractFileExt(header.ReadString("Header", "MusicFile", "")));
  std::vector<TBundlePart> restParts;
  std::vector<std::string> restNames;
  for (size_t i = 2; i < index.Parts.size(); ++i) {
    const std::string& name = index.Names[i];
    // Each once: a name given twice would be refused by the folder as written already.
    if (std::find(used.begin(), used.end(), name) == used.end() ||
        std::find(restNames.begin(), restNames.end(), name) != restNames.end())
      continue;
    restParts.push_back(index.Parts[i]);
    restNames.push_back(name);
  }
  WriteParts(bundle.Fd(), source, restParts, restNames, &result.Warnings, create(restNames), 0, dir.Path());
  result.Folder = std::move(folder);

  result.Sound = header.ReadBool("Header", "Sound", false);
  if (form == TBundleLoadForm::blWindow) {
    result.Music = header.ReadBool("Header", "Music", false);
    std::string music = header.ReadString("Header", "MusicFile", "");
    result.MusicVol = header.ReadInteger("Header", "MusicVolume", 100);
    result.SoundVol = header.ReadInteger("Header", "SoundVolume", 100);
    result.MusicFile = result.TempPath + "music" + ExtractFileExt(music);
    // Not extracted (reported in Warnings): no file to name, so no second warning later.
    if (!FileExists(result.MusicFile)) result.MusicFile.clear();
    // Music the build does not carry is never looked for, whatever the settings say.
    const bool listed = std::find(result.Resfile.begin(), result.Resfile.end(), result.MusicFile) != result.Resfile.end();
    if (!listed) result.MusicFile.clear();
    result.Music = result.Music && !result.MusicFile.empty();
  }

  for (int32_t i = 0; i < project.SoundEffectCount(); ++i) {
    TSoundRec& rec = project.SoundEffect[static_cast<size_t>(i)];
    std::string name = result.TempPath + "sound" + std::to_string(i) + ExtractFileExt(rec.SoundFile);
    if (name.size() > 255) name.resize(255);
    rec.SoundFile = name;
  }
  TAnimObjects& objects = project.Objects();
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& obj = *objects.Objects(i);
    if (!ObjectHasFile(obj)) continue;
    SetObjectFilename(obj, result.TempPath + "obj" + std::to_string(i) + ExtractFileExt(ObjectFilename(obj)));
  }
}

void ClearTempFiles(TBundleLoad& load) {
  if (!load.Folder) return;
  const std::string path = load.Folder->Path();
  const bool gone = load.Folder->Remove();
  load.Folder.reset();
  if (!gone) throw ELumiError("cannot remove the temporary folder '" + path + "': it holds files this run did not write");
}

bool BundleCarrier(const std::string& fileName, TCarrierKind& kind) {
  TBundleReader bundle(fileName);
  if (!bundle.Locate()) return false;
  const int64_t marker = bundle.DataPos() - kBundleMarkerLength;
  uint8_t head[4] = {};
  const bool whole = marker >= 4 && PreadAll(bundle.Fd(), head, 4, 0, fileName);
  if (marker == 0) kind = TCarrierKind::ckNone;
  else if (whole && std::memcmp(head, "\x7f" "ELF", 4) == 0) kind = TCarrierKind::ckLinux;
  else if (marker >= 2 && (whole || PreadAll(bundle.Fd(), head, 2, 0, fileName)) && head[0] == 'M' && head[1] == 'Z')
    kind = TCarrierKind::ckWindows;
  else kind = TCarrierKind::ckOther;
  return true;
}

const char* CarrierKindName(TCarrierKind kind) {
  switch (kind) {
    case TCarrierKind::ckNone: return "none";
    case TCarrierKind::ckLinux: return "Linux";
    case TCarrierKind::ckWindows: return "Windows";
    case TCarrierKind::ckOther: break;
  }
  return "unknown";
}

}  // namespace lumi
