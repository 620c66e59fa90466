/*
 * Takes in a whole regular file through a single descriptor. The checks use fstat on the file
 * already open, so a path swapped after the open cannot change what was checked or read.
 */
#include "core/uFileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumi {

bool ReadForCopy(const std::string& path, bool ownOnly, std::string& out, mode_t& mode, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (ownOnly ? O_NOFOLLOW : 0));
  if (fd < 0) {
    why = errno == ELOOP ? path + " is a symbolic link" : path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) why = path + ": " + std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) why = path + " is not a regular file";
  else if (ownOnly && st.st_uid != ::geteuid()) why = path + " belongs to another user";
  // Any text in why counts as a refusal, so the caller must pass it in empty.
  ok = ok && why.empty();
  out.clear();
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = path + ": " + std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // st starts zeroed, so mode comes out as 0 when fstat failed.
  mode = st.st_mode & 07777;
  return ok;
}

}  // namespace lumi
