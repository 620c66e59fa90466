/*
 * Replaces whole files through TAtomicFile and creates missing chains of folders, reporting a
 * folder that fails as ELumiError.
 */
#include "core/uFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/uAtomicFile.h"
#include "core/uErrors.h"

namespace lumi {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw ELumiError("cannot " + what + " " + path + ": " + std::strerror(err));
}

}  // namespace

void WriteFileWhole(const std::string& path, std::string_view data) {
  TAtomicFile f(path, 0666, 0, TLinkRule::lrReplace);
  f.Write(data.data(), data.size());
  f.Commit();
}

void ForceDirectories(const std::string& dir, unsigned mode) {
  if (dir.empty()) return;
  size_t pos = 0;
  // Each pass takes a longer prefix: "a/b" gives "a", then "a/b". Searching from pos + 1 steps
  // over a leading slash, so "/a" yields no empty part.
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    const std::string part = dir.substr(0, pos);
    if (part.empty() || part == "/") continue;
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) Fail("create folder", part, ENOTDIR);
      continue;
    }
    // EEXIST passes because another process may create the folder between the stat and the mkdir.
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) Fail("create folder", part, errno);
  }
}

}  // namespace lumi
