#include "core/uAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/uErrors.h"
#include "core/uFdIO.h"
#include "core/uPaths.h"

namespace lumi {

namespace {

mode_t CurrentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A folder where people other than its owner may make files (the shared temporary folder
// and the like, sticky or writable by all): a link there may be someone else's trap.
bool OthersMayWrite(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return true;
  return (st.st_mode & (S_ISVTX | S_IWOTH)) != 0;
}

// Where the content must land: links followed (a bounded number of times, like the
// kernel), a dangling one included, so that a link to a project stays a link to it. A
// link in a folder others may write to is refused: following it would let whoever put it
// there choose which of our files is replaced.
std::string FollowLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (OthersMayWrite(FolderOf(p)))
      throw ELumiError(path + ": is a symbolic link in a folder others can write to (" + FolderOf(p) +
                       "); not followed, nothing written: name the file itself");
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return p;
    std::string link(buf.data(), static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
  }
  throw ELumiError(path + ": too many levels of symbolic links");
}

// Every TAtomicFile of the process that has a temporary file, for DiscardAllAtomicFiles.
// Its lock also covers each object's temporary name and commit. Never destroyed: a signal
// may come while static objects are being destroyed.
struct TLiveFiles {
  std::mutex Lock;
  std::vector<TAtomicFile*> Files;
  bool Closing = false;
};

TLiveFiles& Live() {
  static TLiveFiles* live = new TLiveFiles;
  return *live;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& target, mode_t newMode, mode_t addBits, TLinkRule links)
    : FTarget(target) {
  if (target.empty()) throw ELumiError("no file name given");
  FFinal = links == TLinkRule::lrFollow ? FollowLinks(target) : target;
  struct stat lst {};
  if (links == TLinkRule::lrReplace && ::lstat(FFinal.c_str(), &lst) == 0 && S_ISDIR(lst.st_mode))
    throw ELumiError(target + ": is a folder");
  const mode_t mask = CurrentUmask();
  struct stat st {};
  if (links == TLinkRule::lrReplace && ::lstat(FFinal.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    FMode = newMode & ~mask & 07777;  // the link goes; what it pointed at is not ours to mirror
  } else if (::lstat(FFinal.c_str(), &st) == 0) {
    // Links were resolved above; one here appeared since, or could not be read.
    if (S_ISLNK(st.st_mode)) throw ELumiError(target + ": is a symbolic link that cannot be followed");
    if (S_ISDIR(st.st_mode)) throw ELumiError(target + ": is a folder");
    // Only a regular file is replaced: a rename would remove a device or a pipe.
    if (!S_ISREG(st.st_mode)) throw ELumiError(target + ": not a regular file");
    FTargetExists = true;
    FMode = (st.st_mode & 07777) | (addBits & ~mask);
  } else {
    FMode = newMode & ~mask & 07777;
  }
  const size_t slash = FFinal.rfind('/');
  const std::string name = slash == std::string::npos ? FFinal : FFinal.substr(slash + 1);
  std::string templ = JoinPath(FolderOf(FFinal), "." + name + ".tmp-XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  {
    // Made and registered in one step, so that DiscardAllAtomicFiles never misses one.
    std::lock_guard<std::mutex> hold(Live().Lock);
    if (Live().Closing) throw ELumiError(target + ": the program is ending: not written");
    FFd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (FFd >= 0) {
      FTemp = buf.data();
      Live().Files.push_back(this);
    }
  }
  if (FFd < 0) Fail("cannot create", errno);
  // Held until the file is renamed or removed: RemoveStaleTemporaries leaves it alone.
  // One that came between mkostemp and the lock has taken the file away: a failure.
  {
    struct stat mine {}, there {};
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0 || ::fstat(FFd, &mine) != 0 || ::lstat(FTemp.c_str(), &there) != 0 ||
        mine.st_ino != there.st_ino || mine.st_dev != there.st_dev) {
      Discard();
      {
        std::lock_guard<std::mutex> hold(Live().Lock);
        std::erase(Live().Files, this);
      }
      throw ELumiError(target + ": cannot create: the temporary file was taken away (the file was left as it was)");
    }
  }
  if (FTargetExists) {
    // Best effort: the owner may only be kept by a privileged writer.
    if (::fchown(FFd, st.st_uid, st.st_gid) != 0) {
    }
  }
}

TAtomicFile::~TAtomicFile() {
  if (!FCommitted) Discard();
  std::lock_guard<std::mutex> hold(Live().Lock);
  std::erase(Live().Files, this);
}

void TAtomicFile::Discard() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  std::lock_guard<std::mutex> hold(Live().Lock);
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FTemp.clear();
}

void DiscardAllAtomicFiles() {
  std::lock_guard<std::mutex> hold(Live().Lock);
  Live().Closing = true;
  for (TAtomicFile* f : Live().Files)
    if (!f->FCommitted && !f->FTemp.empty()) ::unlink(f->FTemp.c_str());
}

void TAtomicFile::Fail(const std::string& what, int err) {
  Discard();
  throw ELumiError(FTarget + ": " + what + ": " + ErrnoText(err) + " (the file was left as it was)");
}

void TAtomicFile::Write(const void* data, size_t size) {
  if (FFd < 0) throw ELumiError(FTarget + ": write after the file was closed");
  if (const int err = WriteAllOrErrno(FFd, data, size)) Fail("cannot write", err);
}

void TAtomicFile::Commit() {
  if (FFd < 0) throw ELumiError(FTarget + ": commit after the file was closed");
  if (::fchmod(FFd, FMode) != 0) Fail("cannot set the mode", errno);
  // The data must be on the disk before the name points at it, or a crash could leave an
  // empty file under the old name.
  if (FSync && ::fsync(FFd) != 0) Fail("cannot write", errno);
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) Fail("cannot write", errno);
  int renamed = 0;
  {
    // Either DiscardAllAtomicFiles removes the temporary file first (and the rename fails)
    // or the target is replaced whole.
    std::lock_guard<std::mutex> hold(Live().Lock);
    renamed = ::rename(FTemp.c_str(), FFinal.c_str()) == 0 ? 0 : errno;
    FCommitted = renamed == 0;
  }
  if (renamed != 0) Fail("cannot replace", renamed);
  const int dir = ::open(FolderOf(FFinal).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace lumi

namespace lumi {

void RemoveStaleTemporaries(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string prefix = "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* d = ::fdopendir(dirFd);
  if (!d) {
    ::close(dirFd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // mkostemp's six characters: a longer name is no temporary of ours.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(d);
}

}  // namespace lumi
