/*
 * Splits and joins path strings and asks the file system about them. The splitting functions rest
 * on one backward search for a delimiter, so folder part plus bare name gives back the whole path.
 */
#include "core/uPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace lumi {

bool IsPathDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }

static size_t LastDelimiter(const std::string& path) {
  // i stays one above the index examined, so the unsigned counter can stop at 0 and an empty path
  // skips the loop.
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1])) return i - 1;
  return std::string::npos;
}

std::string ExtractFileName(const std::string& path) {
  size_t d = LastDelimiter(path);
  return d == std::string::npos ? path : path.substr(d + 1);
}

std::string ExtractFilePath(const std::string& path) {
  size_t d = LastDelimiter(path);
  return d == std::string::npos ? std::string() : path.substr(0, d + 1);
}

std::string ExtractFileExt(const std::string& path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  // Cutting by the bare name's length leaves dots in folders alone: "a.b/c" with ".png" gives
  // "a.b/c.png".
  std::string base = path.substr(0, path.size() - name.size());
  return base + (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::string IncludeTrailingSlash(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  // Leading slashes go, so even a rooted name lands below dir: "/a" and "/b" give "/a/b".
  std::string n = name;
  while (!n.empty() && n.front() == '/') n.erase(0, 1);
  return IncludeTrailingSlash(dir) + n;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramPath() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminating zero, so the length must come from n.
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace lumi
