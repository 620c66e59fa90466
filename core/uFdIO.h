#pragma once
// Descriptor I/O, written once for every unit that reads or writes files by descriptor
// (the bundle reader and builder, run folders, atomic files): the errno text, a guard
// that closes a descriptor when its scope ends, and the loops that read or write a whole
// range through short reads, short writes and interrupted calls. Any thread; the throwing
// calls throw ELumiError as "file: cannot read: reason" or "file: cannot write: reason".
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumi {

// The text of an errno value (the current errno by default).
std::string ErrnoText(int err = errno);

// Owns a descriptor and closes it when the scope ends (a negative one is none).
class TFd {
public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Lets go of the descriptor without closing it and answers it.
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
  // Closes the one held (if any) and holds fd instead.
  void Reset(int fd = -1);
  // Closes it now; false with errno set when the close reports an error (for a file
  // written, the last chance to hear that its data did not reach the disk).
  bool Close();

private:
  int FFd;
};

// Opens a regular file for reading. O_NONBLOCK: a named pipe given as a file must not
// hang the open (regular files ignore the flag); anything but a regular file is refused
// at once (/dev/zero would never end). Throws "path: cannot open: reason" or "path: not a
// regular file".
int OpenRegularFile(const std::string& path);
// The size of the open file fd; throws "path: cannot read: reason".
int64_t FileSizeOf(int fd, const std::string& path);

// Writes all n bytes at the descriptor's position; 0 when done, else the errno of the
// write that failed.
int WriteAllOrErrno(int fd, const void* data, size_t n);
// The same, throwing "path: cannot write: reason".
void WriteAll(int fd, const void* data, size_t n, const std::string& path);

// Reads exactly n bytes at offset off; false when the file ends first. A read error
// throws "path: cannot read: reason".
bool PreadAll(int fd, void* data, size_t n, int64_t off, const std::string& path);

// Copies len bytes of in, from offset off, to the position of out, in big blocks. Answers
// the bytes copied: fewer only when in ends first. Errors throw naming inPath or outPath.
int64_t CopyRange(int in, int64_t off, int out, int64_t len, const std::string& inPath,
                  const std::string& outPath);

}  // namespace lumi
