#include "core/uTempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/uErrors.h"
#include "core/uPaths.h"

namespace lumi {

static std::string ErrnoText() { return std::strerror(errno); }

std::string UserTempDir() {
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v && DirectoryExists(v)) {
      std::string s = v;
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      return s;
    }
  }
  return "/tmp";
}

// A folder we may use: a real folder (not a link to one) that belongs to us. Its mode is
// narrowed to 0700 so files from an earlier, looser run do not stay readable.
static void CheckOwnFolder(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) throw ELumiError(dir + ": " + ErrnoText());
  if (S_ISLNK(st.st_mode)) throw ELumiError(dir + ": is a symbolic link, refusing to use it as a temporary folder");
  if (!S_ISDIR(st.st_mode)) throw ELumiError(dir + ": exists and is not a folder");
  if (st.st_uid != ::geteuid()) throw ELumiError(dir + ": temporary folder belongs to another user");
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
    throw ELumiError(dir + ": cannot make the temporary folder private: " + ErrnoText());
}

std::string PrivateTempDir(const std::string& name, const std::string& base) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    throw ELumiError("'" + name + "': not a usable temporary folder name");
  std::string dir = JoinPath(base.empty() ? UserTempDir() : base, name);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw ELumiError(dir + ": cannot create the temporary folder: " + ErrnoText());
  CheckOwnFolder(dir);
  return dir + "/";
}

std::string RunTempDir() { return PrivateTempDir(ExtractFileName(ProgramPath())); }

std::string UniqueTempDir(const std::string& prefix, const std::string& base) {
  std::string templ = JoinPath(base.empty() ? UserTempDir() : base, prefix + ".XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw ELumiError(templ + ": cannot create a temporary folder: " + ErrnoText());
  return std::string(buf.data()) + "/";
}

int CreatePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) throw ELumiError(path + ": cannot create: " + ErrnoText());
  // O_NONBLOCK keeps a planted FIFO from blocking the open; only plain files are written.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ELumiError(path + ": not a regular file");
  }
  return fd;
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
