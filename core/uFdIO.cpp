/*
 * Wraps POSIX descriptor calls so that interrupted and partial transfers are continued and
 * failures become ELumiError with the path, or an errno value from WriteAllOrErrno. CopyRange
 * builds on WriteAll, which builds on WriteAllOrErrno.
 */
#include "core/uFdIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/uErrors.h"

namespace lumi {

namespace {
// Big blocks: the copy runs at disk speed.
constexpr size_t kCopyBlock = 1 << 20;
}  // namespace

std::string ErrnoText(int err) { return std::strerror(err); }

void TFd::Reset(int fd) {
  if (FFd >= 0) ::close(FFd);
  FFd = fd;
}

// FFd is cleared before the close, so a failed close is not repeated on a number that may since
// belong to another file. With nothing held the result is true.
bool TFd::Close() {
  const int fd = FFd;
  FFd = -1;
  return fd < 0 || ::close(fd) == 0;
}

int OpenRegularFile(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. The type is then checked
  // on the open descriptor, so it describes the very file that will be read.
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) throw ELumiError(path + ": cannot open: " + ErrnoText());
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw ELumiError(path + ": cannot read: " + ErrnoText());
  if (!S_ISREG(st.st_mode)) throw ELumiError(path + ": not a regular file");
  return fd.Release();
}

int64_t FileSizeOf(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ELumiError(path + ": cannot read: " + ErrnoText());
  return static_cast<int64_t>(st.st_size);
}

int WriteAllOrErrno(int fd, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // write may take fewer bytes than asked for, for instance on a nearly full disk; the loop
    // offers the rest again until it is taken or an error comes.
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

void WriteAll(int fd, const void* data, size_t n, const std::string& path) {
  if (const int err = WriteAllOrErrno(fd, data, n)) throw ELumiError(path + ": cannot write: " + ErrnoText(err));
}

bool PreadAll(int fd, void* data, size_t n, int64_t off, const std::string& path) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ELumiError(path + ": cannot read: " + ErrnoText());
    }
    // The file ended before n bytes: the result is false, not an exception, and data may be partly
    // filled.
    if (r == 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

int64_t CopyRange(int in, int64_t off, int out, int64_t len, const std::string& inPath,
                  const std::string& outPath) {
  // Plain reads and writes in big blocks: measured cheaper in CPU than copy_file_range here.
  int64_t done = 0;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kCopyBlock]);
  // Reading uses explicit offsets, while writing continues at out's current position. A len of 2.5
  // MiB takes blocks of 1, 1 and 0.5 MiB; if the input ends early, the returned count is below
  // len.
  while (done < len) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(len - done, static_cast<int64_t>(kCopyBlock)));
    const ssize_t r = ::pread(in, buf.get(), want, off + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ELumiError(inPath + ": cannot read: " + ErrnoText());
    }
    if (r == 0) break;
    WriteAll(out, buf.get(), static_cast<size_t>(r), outPath);
    done += r;
  }
  return done;
}

}  // namespace lumi
