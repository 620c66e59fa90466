#include "project/uProjectExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/uAnsiText.h"
#include "core/uAtomicFile.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "objects/uObject.h"
#include "project/uZQProject.h"

namespace lumi {

namespace {

// Big blocks: the search runs at memchr speed and the copy at disk speed.
constexpr size_t kBlock = 1 << 20;
// A header is a few hundred bytes; this only keeps a hostile size from exhausting memory.
constexpr int32_t kMaxHeaderSize = 16 << 20;

std::string ErrnoText() { return std::strerror(errno); }

// Closes a descriptor when the scope ends.
struct TFd {
  int fd = -1;
  explicit TFd(int f = -1) : fd(f) {}
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
};

// O_NONBLOCK: a named pipe given as a program must not hang the open (regular files ignore
// the flag). Only a regular file is searched: /dev/zero would never end.
int OpenRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw ELumiError("cannot open '" + path + "': " + ErrnoText());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ELumiError("'" + path + "' is not a regular file");
  }
  return fd;
}

int64_t FileSize(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ELumiError("cannot read '" + path + "': " + ErrnoText());
  return static_cast<int64_t>(st.st_size);
}

// Reads exactly n bytes at off; false when the file ends first.
bool PreadAll(int fd, void* buf, size_t n, int64_t off, const std::string& path) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ELumiError("cannot read '" + path + "': " + ErrnoText());
    }
    if (r == 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

void WriteAll(int fd, const void* buf, size_t n, const std::string& path) {
  auto* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw ELumiError("cannot write '" + path + "': " + ErrnoText());
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Copies len bytes from in (at off) to the current position of out. Answers the bytes
// copied, fewer only when the input ends early.
int64_t CopyRange(int in, int64_t off, int out, int64_t len, const std::string& inPath,
                  const std::string& outPath) {
  // Plain reads and writes in big blocks: measured cheaper in CPU than copy_file_range here.
  int64_t done = 0;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kBlock]);
  while (done < len) {
    size_t want = static_cast<size_t>(std::min<int64_t>(len - done, static_cast<int64_t>(kBlock)));
    ssize_t r = ::pread(in, buf.get(), want, off + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ELumiError("cannot read '" + inPath + "': " + ErrnoText());
    }
    if (r == 0) break;
    WriteAll(out, buf.get(), static_cast<size_t>(r), outPath);
    done += r;
  }
  return done;
}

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
      throw ELumiError("cannot read '" + path + "': " + ErrnoText());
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

struct TPart {
  int64_t Offset;
  int64_t Size;
};

// The places of files 0 .. want-1, checked against the file's length before anything is
// written: a count or size that runs past the end refuses the bundle.
std::vector<TPart> PlanBundle(int fd, const std::string& path, int64_t dataPos, int32_t count, int32_t want) {
  int64_t fileSize = FileSize(fd, path);
  int32_t n = std::min(want, count);
  std::vector<TPart> parts;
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
void WriteParts(int fd, const std::string& path, const std::vector<TPart>& parts,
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
      if (::close(out) != 0) {
        guard.fd = -1;
        throw ELumiError("cannot write '" + names[i] + "': " + ErrnoText());
      }
      guard.fd = -1;
    } catch (const ELumiError& e) {
      if (i < optional || folder.empty()) throw;
      if (guard.fd >= 0) ::close(guard.fd);
      guard.fd = -1;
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

bool LocateBundle(const std::string& fileName, int64_t& dataPos, int32_t& count) {
  TFd fd(OpenRead(fileName));
  return LocateInFd(fd.fd, fileName, dataPos, count);
}

int ExtractBundleFiles(const std::string& fileName, const std::vector<std::string>& names,
                       std::vector<std::string>* warnings) {
  TFd fd(OpenRead(fileName));
  int64_t pos = 0;
  int32_t count = 0;
  if (!LocateInFd(fd.fd, fileName, pos, count)) return 0;
  auto parts = PlanBundle(fd.fd, fileName, pos, count, static_cast<int32_t>(std::min<size_t>(names.size(), INT32_MAX)));
  WriteParts(fd.fd, fileName, parts, names, warnings, [&](size_t i) { return CreatePrivateFile(names[i]); });
  return static_cast<int>(parts.size());
}

bool ExtractBundleFile(const std::string& fileName, int32_t index, TRunFolder& folder, const std::string& name) {
  TFd fd(OpenRead(fileName));
  int64_t pos = 0;
  int32_t count = 0;
  if (index < 0 || !LocateInFd(fd.fd, fileName, pos, count) || index >= count) return false;
  auto parts = PlanBundle(fd.fd, fileName, pos, count, index + 1);
  TFd out(folder.CreateFile(name));
  const std::string target = folder.Path() + name;
  if (CopyRange(fd.fd, parts.back().Offset, out.fd, parts.back().Size, fileName, target) != parts.back().Size)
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
  std::vector<TPart> Parts;
};

bool ReadIndex(int fd, const std::string& source, TBundleIndex& index) {
  int64_t pos = 0;
  int32_t count = 0;
  if (!LocateInFd(fd, source, pos, count)) return false;
  // The header is read straight from the bundle, so that a refused bundle writes nothing.
  auto first = PlanBundle(fd, source, pos, count, 1);
  if (first.empty()) throw ELumiError(source + ": the bundle holds no files");
  if (first[0].Size > kMaxHeaderSize) throw ELumiError(source + ": the bundle header is implausibly large");
  std::string text(static_cast<size_t>(first[0].Size), '\0');
  if (!PreadAll(fd, text.data(), text.size(), first[0].Offset, source))
    throw ELumiError(source + ": the file shrank while its bundle was read");
  index.Header.SetText(text);
  int32_t n = index.Header.ReadInteger("Header", "ResCount", 0);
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
  index.Parts = PlanBundle(fd, source, pos, count, n);
  return true;
}

}  // namespace

bool ReadBundleIndex(const std::string& fileName, std::vector<TBundleEntry>& entries) {
  entries.clear();
  TFd fd(OpenRead(fileName));
  TBundleIndex index;
  if (!ReadIndex(fd.fd, fileName, index)) return false;
  for (size_t i = 0; i < index.Parts.size(); ++i) entries.push_back({index.Names[i], index.Parts[i].Size});
  return true;
}

void LoadBundle(const std::string& source, TProject& project, TBundleLoad& result, TBundleLoadForm form,
                const std::string& base) {
  result = TBundleLoad{};
  TFd fd(OpenRead(source));
  TBundleIndex index;
  if (!ReadIndex(fd.fd, source, index)) throw ELumiError("no bundle found in " + source);
  if (index.Names.size() < 2) throw ELumiError(source + ": the bundle lists no project file");
  if (index.Parts.size() < 2) throw ELumiError(source + ": the bundle holds no project file");
  const TMemIniFile& header = index.Header;

  // A folder of this run's own: nothing that was there before is written over, and
  // removing it removes only what this run wrote. The folder goes when this throws.
  auto folder = std::make_unique<TRunFolder>(ExtractFileName(ProgramPath()), base);
  TRunFolder& dir = *folder;
  // Header and project must land; the rest may be dropped when it does not fit.
  WriteParts(
      fd.fd, source, index.Parts, index.Names, &result.Warnings, [&](size_t i) { return dir.CreateFile(index.Names[i]); },
      2, dir.Path());
  result.TempPath = dir.Path();
  for (const auto& name : index.Names) result.Resfile.push_back(dir.Path() + name);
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
  }

  result.Filename = result.Resfile[1];
  result.ProjectLoaded = project.LoadFromFile(result.Filename);
  if (!result.ProjectLoaded) result.ProjectError = project.LastError();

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

void AppendBundleFiles(const std::string& source, const std::string& target, const std::vector<std::string>& files) {
  // Every file is opened and measured before the target is touched, so that a missing
  // music file leaves an earlier build in place instead of a broken one.
  if (files.size() > INT32_MAX) throw ELumiError("too many files for a bundle");
  std::vector<std::unique_ptr<TFd>> inputs;
  std::vector<int64_t> sizes;
  for (const auto& f : files) {
    inputs.push_back(std::make_unique<TFd>(OpenRead(f)));
    struct stat st {};
    if (::fstat(inputs.back()->fd, &st) != 0) throw ELumiError("cannot read '" + f + "': " + ErrnoText());
    if (!S_ISREG(st.st_mode)) throw ELumiError("'" + f + "' is not a regular file");
    if (st.st_size > INT32_MAX) throw ELumiError("'" + f + "' is too large for a bundle (2 GB at most)");
    sizes.push_back(static_cast<int64_t>(st.st_size));
  }

  // The build goes to a file beside the target that replaces it only when complete: a
  // full disk or a missing input leaves an earlier build as it was.
  std::unique_ptr<TAtomicFile> out;
  if (!source.empty()) {
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) throw ELumiError("cannot open the player file '" + source + "': " + ErrnoText());
    struct stat sst {}, tst {};
    if (::fstat(in.fd, &sst) != 0) throw ELumiError("cannot read the player file '" + source + "': " + ErrnoText());
    if (::stat(target.c_str(), &tst) == 0 && tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino)
      throw ELumiError("the target '" + target + "' is the player file itself");
    // A new target takes the player's mode, an earlier one keeps its own; both get the
    // player's execute bits, so a built program stays runnable.
    const mode_t mode = sst.st_mode & 0777;
    out = std::make_unique<TAtomicFile>(target, mode, mode & 0111);
    int64_t size = static_cast<int64_t>(sst.st_size);
    if (CopyRange(in.fd, 0, out->Fd(), size, source, target) != size)
      throw ELumiError("cannot read the player file '" + source + "': it shrank while it was copied");
  } else {
    // No player: the bundle goes onto what the target holds.
    out = std::make_unique<TAtomicFile>(target);
    if (out->TargetExists()) {
      TFd in(OpenRead(out->FinalPath()));
      const int64_t size = FileSize(in.fd, target);
      if (CopyRange(in.fd, 0, out->Fd(), size, target, target) != size)
        throw ELumiError("cannot read '" + target + "': it shrank while it was copied");
    }
  }

  uint8_t head[kBundleMarkerLength + 4];
  std::memcpy(head, BundleMarker().data(), kBundleMarkerLength);
  PutLE32(head + kBundleMarkerLength, static_cast<int32_t>(files.size()));
  out->Write(head, sizeof head);
  for (size_t i = 0; i < files.size(); ++i) {
    uint8_t sz[4];
    PutLE32(sz, static_cast<int32_t>(sizes[i]));
    out->Write(sz, 4);
    if (CopyRange(inputs[i]->fd, 0, out->Fd(), sizes[i], files[i], target) != sizes[i])
      throw ELumiError("cannot read '" + files[i] + "': it shrank while it was copied");
    inputs[i].reset();
  }
  out->Commit();
}

bool BundleCarrier(const std::string& fileName, TCarrierKind& kind) {
  TFd fd(OpenRead(fileName));
  int64_t pos = 0;
  int32_t count = 0;
  if (!LocateInFd(fd.fd, fileName, pos, count)) return false;
  const int64_t marker = pos - kBundleMarkerLength;
  uint8_t head[4] = {};
  const bool whole = marker >= 4 && PreadAll(fd.fd, head, 4, 0, fileName);
  if (marker == 0) kind = TCarrierKind::ckNone;
  else if (whole && std::memcmp(head, "\x7f" "ELF", 4) == 0) kind = TCarrierKind::ckLinux;
  else if (marker >= 2 && (whole || PreadAll(fd.fd, head, 2, 0, fileName)) && head[0] == 'M' && head[1] == 'Z')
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

void CopyBundleOntoPlayer(const std::string& source, const std::string& playerPath, const std::string& target) {
  TFd in(OpenRead(source));
  int64_t pos = 0;
  int32_t count = 0;
  if (!LocateInFd(in.fd, source, pos, count)) throw ELumiError("no bundle found in " + source);
  if (count < 0) throw ELumiError(source + ": the bundle's file count is negative");
  // Every size is checked against the file's length before the target is touched.
  const std::vector<TPart> parts = PlanBundle(in.fd, source, pos, count, count);
  const int64_t begin = pos - kBundleMarkerLength;
  const int64_t end = parts.empty() ? pos + 4 : parts.back().Offset + parts.back().Size;

  TFd player(OpenRead(playerPath));
  struct stat pst {}, sst {}, tst {};
  if (::fstat(player.fd, &pst) != 0 || ::fstat(in.fd, &sst) != 0)
    throw ELumiError("cannot read '" + playerPath + "': " + ErrnoText());
  if (::stat(target.c_str(), &tst) == 0 && tst.st_dev == pst.st_dev && tst.st_ino == pst.st_ino)
    throw ELumiError("the target '" + target + "' is the player file itself");
  // The new program runs like the player: its execute bits come along.
  const mode_t mode = pst.st_mode & 0777;
  TAtomicFile out(target, mode, mode & 0111);
  const int64_t playerSize = static_cast<int64_t>(pst.st_size);
  if (CopyRange(player.fd, 0, out.Fd(), playerSize, playerPath, target) != playerSize)
    throw ELumiError("cannot read the player file '" + playerPath + "': it shrank while it was copied");
  if (CopyRange(in.fd, begin, out.Fd(), end - begin, source, target) != end - begin)
    throw ELumiError(source + ": the file shrank while its bundle was read");
  out.Commit();
}

}  // namespace lumi
