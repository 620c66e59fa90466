/*
 * Creates a scratch folder on first use and does the file work inside it. Listing, emptying and
 * the exit cleanup all go through Names, and folder paths must end in '/' because entry names are
 * appended to them directly. A process that aborts skips the cleanup and leaves its folder behind.
 */
#include "fuzz/uFuzzSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace lumi::fuzz {

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::string& dir) {
  for (const std::string& n : Names(dir)) {
    const std::string p = dir + n;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is unlinked and its target stays
    // untouched.
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      RemoveTree(p + "/");
      ::rmdir(p.c_str());
    } else {
      ::unlink(p.c_str());
    }
  }
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lumi-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    std::string d = tmpl + "/";
    // The exit handler captures nothing, so it needs a static; built before atexit registers the
    // handler, it is destroyed only after the handler has run.
    static const std::string keep = d;
    std::atexit([] {
      RemoveTree(keep);
      ::rmdir(keep.c_str());
    });
    return d;
  }();
  return dir;
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (size > 0) {
    const ssize_t w = ::write(fd, data, size);
    // A short write is no failure: the loop goes on with the remaining bytes.
    if (w <= 0) {
      ok = false;
      break;
    }
    data += w;
    size -= static_cast<size_t>(w);
  }
  // close comes first so that the descriptor is released even after a failed write.
  return ::close(fd) == 0 && ok;
}

std::string ListFolder(const std::string& dir) {
  std::string out;
  for (const std::string& n : Names(dir)) out += n + "\n";
  return out;
}

void EmptyFolder(const std::string& dir) { RemoveTree(dir); }

}  // namespace lumi::fuzz
