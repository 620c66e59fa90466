#include "core/uTempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/uErrors.h"
#include "core/uFdIO.h"
#include "core/uPaths.h"

namespace lumi {

namespace {

constexpr char kPrefix[] = "lumivale-run.";
constexpr char kMarker[] = ".lumivale-run";
constexpr size_t kMaxMarker = 128;

std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A folder of the effective user that nobody else may write to (the stat of the folder
// itself, links not followed).
bool PrivateStat(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A base folder we may make folders in: not a link, and nobody else can remove or rename
// what we put there.
bool SafeBase(const std::string& dir) {
  struct stat st {};
  if (dir.empty() || dir[0] != '/' || ::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (PrivateStat(st)) return true;
  return (st.st_mode & S_ISVTX) != 0 && (st.st_uid == ::geteuid() || st.st_uid == 0);
}

// The start time of a process (field 22 of /proc/<pid>/stat), which tells a process from
// a later one that got the same id; empty when it cannot be read.
std::string ProcessStart(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return {};
  const size_t paren = line.rfind(')');  // the command name may hold spaces and brackets
  if (paren == std::string::npos) return {};
  std::istringstream rest(line.substr(paren + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i)
    if (!(rest >> field)) return {};
  return field;
}

std::string MarkerText() {
  const pid_t pid = ::getpid();
  return std::to_string(pid) + " " + ProcessStart(pid) + "\n";
}

// The marker names a process that still runs (or cannot be read: then the folder is not
// provably a leftover, and stays).
bool MarkerProcessRuns(const std::string& text) {
  std::istringstream in(text);
  long long pid = 0;
  std::string start;
  if (!(in >> pid) || pid <= 0 || pid > 0x7FFFFFFF) return true;
  in >> start;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const std::string now = ProcessStart(static_cast<pid_t>(pid));
  return start.empty() || now.empty() || now == start;
}

// The names in the folder open at `fd`, "." and ".." left out.
std::vector<std::string> ListNames(int fd) {
  std::vector<std::string> names;
  const int dupFd = ::dup(fd);
  if (dupFd < 0) return names;
  DIR* d = ::fdopendir(dupFd);
  if (!d) {
    ::close(dupFd);
    return names;
  }
  ::rewinddir(d);
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  return names;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the folder `name` in base when it is a leftover of ours; true when it went.
bool RemoveIfStale(int baseFd, const std::string& name) {
  TFd dir(::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.Get() < 0) return false;
  struct stat st {};
  if (::fstat(dir.Get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) return false;
  TFd marker(::openat(dir.Get(), kMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (marker.Get() < 0) return false;
  struct stat ms {};
  if (::fstat(marker.Get(), &ms) != 0 || !S_ISREG(ms.st_mode) || ms.st_uid != ::geteuid() ||
      ms.st_size > static_cast<off_t>(kMaxMarker))
    return false;
  char buf[kMaxMarker + 1] = {};
  const ssize_t n = ::read(marker.Get(), buf, kMaxMarker);
  if (n <= 0 || MarkerProcessRuns(std::string(buf, static_cast<size_t>(n)))) return false;

  // A run writes files only; a sub-folder was put there by someone else, and then the
  // whole folder stays as it is.
  const std::vector<std::string> entries = ListNames(dir.Get());
  for (const auto& entry : entries) {
    struct stat es {};
    if (::fstatat(dir.Get(), entry.c_str(), &es, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(es.st_mode)) return false;
  }
  for (const auto& entry : entries)
    if (entry != kMarker) ::unlinkat(dir.Get(), entry.c_str(), 0);
  ::unlinkat(dir.Get(), kMarker, 0);
  struct stat now {};
  if (::fstatat(baseFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, st)) return false;
  return ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR) == 0;
}

int StaleRunFolders(int baseFd) {
  int removed = 0;
  for (const auto& name : ListNames(baseFd))
    if (name.compare(0, sizeof kPrefix - 1, kPrefix) == 0 && RemoveIfStale(baseFd, name)) ++removed;
  return removed;
}

std::string CleanLabel(const std::string& label) {
  std::string out;
  for (char c : label.substr(0, 64)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    out += ok ? c : '_';
  }
  return out.empty() ? "run" : out;
}

}  // namespace

std::string UserTempDir() {
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v && SafeBase(WithoutTrailingSlash(v))) return WithoutTrailingSlash(v);
  }
  if (SafeBase("/tmp")) return "/tmp";
  throw ELumiError("no safe temporary folder: $XDG_RUNTIME_DIR, $TMPDIR and /tmp are unset, links, or writable by others");
}

bool IsPrivateFolder(const std::string& dir) {
  struct stat st {};
  return !dir.empty() && dir[0] == '/' && ::lstat(dir.c_str(), &st) == 0 && PrivateStat(st);
}

std::string UserPrivateFolder(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    throw ELumiError(name + ": not a usable folder name");
  const std::string base = UserTempDir();
  TFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (baseFd.Get() < 0) throw ELumiError(base + ": cannot open the temporary folder: " + ErrnoText());
  const std::string path = JoinPath(base, name);
  if (::mkdirat(baseFd.Get(), name.c_str(), 0700) != 0 && errno != EEXIST)
    throw ELumiError(path + ": cannot create the folder: " + ErrnoText());
  // Judged through a descriptor, so what is checked is what is there: a link, or a folder
  // that someone else made under our name first, is refused.
  TFd dir(::openat(baseFd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (dir.Get() < 0 || ::fstat(dir.Get(), &st) != 0 || !PrivateStat(st))
    throw ELumiError(path + ": not a private folder of this user");
  return path;
}

// ------------------------------------------------------------------ TRunFolder

namespace {

// Every TRunFolder of the process, for RemoveAllRunFolders. Its lock also covers each
// folder's own state, so that another thread may remove the folders while the owners use
// them. Never destroyed: a signal may come while static objects are being destroyed.
struct TLiveFolders {
  std::mutex Lock;
  std::vector<TRunFolder*> Folders;
  bool Closing = false;  // RemoveAllRunFolders ran: no new folder or file
};

TLiveFolders& Live() {
  static TLiveFolders* live = new TLiveFolders;
  return *live;
}

}  // namespace

TRunFolder::TRunFolder(const std::string& label, const std::string& base) {
  const std::string b = base.empty() ? UserTempDir() : WithoutTrailingSlash(base);
  FBaseFd = ::open(b.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (FBaseFd < 0) throw ELumiError(b + ": cannot open the temporary folder: " + ErrnoText());
  StaleRunFolders(FBaseFd);

  // Made and registered in one step, so that a removal of all folders never misses one.
  std::lock_guard<std::mutex> hold(Live().Lock);
  try {
    if (Live().Closing) throw ELumiError(b + ": the program is ending: no new temporary folder");
    Make(b, label);
  } catch (...) {
    RemoveLocked();
    throw;
  }
  Live().Folders.push_back(this);
}

void TRunFolder::Make(const std::string& base, const std::string& label) {
  std::string templ = JoinPath(base, kPrefix + CleanLabel(label) + ".XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw ELumiError(templ + ": cannot create a temporary folder: " + ErrnoText());
  FPath = std::string(buf.data()) + "/";
  FName = FPath.substr(base.size() + (base == "/" ? 0 : 1));
  FName.pop_back();
  FFd = ::openat(FBaseFd, FName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (FFd < 0) {
    const std::string why = ErrnoText();
    ::unlinkat(FBaseFd, FName.c_str(), AT_REMOVEDIR);
    throw ELumiError(FPath + ": cannot open the new temporary folder: " + why);
  }
  // mkdtemp asks for 0700, but a strict umask could take the owner's own rights away.
  ::fchmod(FFd, 0700);
  const int m = ::openat(FFd, kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m < 0) throw ELumiError(FPath + kMarker + ": cannot create: " + ErrnoText());
  FMarker = true;
  TFd guard(m);
  const std::string text = MarkerText();
  WriteAll(m, text.data(), text.size(), FPath + kMarker);
}

TRunFolder::~TRunFolder() {
  Remove();
  std::lock_guard<std::mutex> hold(Live().Lock);
  std::erase(Live().Folders, this);
}

void TRunFolder::CheckName(const std::string& name) const {
  if (name.empty() || name == "." || name == ".." || name == kMarker ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    throw ELumiError(FPath + name + ": not a usable file name in a temporary folder");
  if (FFd < 0) throw ELumiError(FPath + ": the temporary folder is already removed");
}

int TRunFolder::CreateFile(const std::string& name) {
  std::lock_guard<std::mutex> hold(Live().Lock);
  CheckName(name);
  const int fd = ::openat(FFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw ELumiError(FPath + name + ": cannot create: " + ErrnoText());
  FFiles.push_back(name);
  return fd;
}

std::string TRunFolder::NewFilePath(const std::string& name) {
  std::lock_guard<std::mutex> hold(Live().Lock);
  CheckName(name);
  struct stat st {};
  if (::fstatat(FFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    throw ELumiError(FPath + name + ": cannot create: " + std::strerror(EEXIST));
  if (errno != ENOENT) throw ELumiError(FPath + name + ": cannot create: " + ErrnoText());
  FFiles.push_back(name);
  return FPath + name;
}

bool TRunFolder::Remove() {
  std::lock_guard<std::mutex> hold(Live().Lock);
  return RemoveLocked();
}

bool TRunFolder::RemoveLocked() {
  if (FFd < 0) {
    if (FBaseFd >= 0) ::close(FBaseFd);
    FBaseFd = -1;
    return true;
  }
  struct stat mine {}, now {};
  bool gone = false;
  // A writer given a path by NewFilePath may create its file on another thread while the
  // folder goes (RemoveAllRunFolders): the files are unlinked once more when the folder
  // turns out not to be empty.
  for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
    for (const auto& f : FFiles) ::unlinkat(FFd, f.c_str(), 0);
    if (FMarker) ::unlinkat(FFd, kMarker, 0);
    if (::fstat(FFd, &mine) != 0) break;
    if (::fstatat(FBaseFd, FName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      gone = errno == ENOENT;
      break;
    }
    if (!SameFile(mine, now)) break;
    gone = ::unlinkat(FBaseFd, FName.c_str(), AT_REMOVEDIR) == 0;
    if (!gone && errno != ENOTEMPTY) break;
  }
  FFiles.clear();
  FMarker = false;
  ::close(FFd);
  ::close(FBaseFd);
  FFd = FBaseFd = -1;
  return gone;
}

void RemoveAllRunFolders() {
  std::lock_guard<std::mutex> hold(Live().Lock);
  Live().Closing = true;
  for (TRunFolder* f : Live().Folders) f->RemoveLocked();
}

int RemoveStaleRunFolders(const std::string& base) {
  TFd fd(::open(WithoutTrailingSlash(base).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd.Get() < 0 ? 0 : StaleRunFolders(fd.Get());
}

// ------------------------------------------------------------------ plain files

int CreatePrivateFile(const std::string& path, bool replace) {
  const int how = replace ? O_TRUNC | O_NOFOLLOW : O_EXCL;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) throw ELumiError(path + ": cannot create: " + ErrnoText());
  // O_NONBLOCK keeps a planted FIFO from blocking the open; only plain files are written.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ELumiError(path + ": not a regular file");
  }
  return fd;
}

std::string UniqueTempDir(const std::string& prefix, const std::string& base) {
  std::string templ = JoinPath(base.empty() ? UserTempDir() : base, prefix + ".XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw ELumiError(templ + ": cannot create a temporary folder: " + ErrnoText());
  return std::string(buf.data()) + "/";
}

void RemoveTempDir(const std::string& dir) {
  if (dir.empty()) return;
  if (DIR* d = ::opendir(dir.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    for (const auto& n : names) ::unlink(JoinPath(dir, n).c_str());
  }
  ::rmdir(dir.c_str());
}

}  // namespace lumi
