/*
 * Mounts a tmpfs of limited size and fills it on request. Each failing step of the constructor
 * stores a reason and returns, leaving FReady false, so the destructor unmounts only what was
 * really mounted.
 */
#include "support/uTestFullDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumi::test {

namespace {
constexpr const char* kFiller = ".filler";
}

TFullDisk::TFullDisk(int kilobytes) {
  if (::geteuid() != 0) {
    FReason = "not root: a full filesystem needs a tmpfs mounted by the test";
    return;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumi-full-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    FReason = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  FPath = tmpl + "/";
  const std::string opts = "size=" + std::to_string(kilobytes) + "k,mode=0755";
  if (::mount("lumi-full", tmpl.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) != 0) {
    // The error text is taken before rmdir, which could change errno.
    FReason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    ::rmdir(tmpl.c_str());
    return;
  }
  FReady = true;
}

TFullDisk::~TFullDisk() {
  if (!FReady) return;
  ::umount2(FPath.c_str(), MNT_DETACH);
  ::rmdir(FPath.c_str());
}

void TFullDisk::Fill() {
  const int fd = ::open((FPath + kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  // Once a block no longer fits, its size is halved, from 4096 down to 1, so that even the last
  // bytes are used. At 1 / 2 = 0 the loop ends.
  for (size_t n = block.size(); n >= 1; n /= 2)
    while (::write(fd, block.data(), n) == static_cast<ssize_t>(n)) {
    }
  ::close(fd);
}

void TFullDisk::Free() { ::unlink((FPath + kFiller).c_str()); }

}  // namespace lumi::test
