/*
 * Turns a title into a usable file name, builds the path of the installed copy under the home
 * folder and writes files there in one step. The functions share no state; callers pass HomeDir's
 * result and a name on to InstalledCopy.
 */
#include "tools/uUserInstall.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/uAtomicFile.h"

namespace lumi::tool {

// "My  Show (2)." becomes "My-Show-2-." and, once its end is trimmed, "My-Show-2".
std::string SafeName(const std::string& base) {
  std::string name;
  for (char c : base) {
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._+", c);
    if (keep) name += c;
    else if (!name.empty() && name.back() != '-') name += '-';
  }
  while (!name.empty() && !std::isalnum(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
  // Cut before the end is trimmed, since the cut itself may leave a '-' or '.' last.
  if (name.size() > 64) name.resize(64);
  while (!name.empty() && (name.back() == '-' || name.back() == '.')) name.pop_back();
  return name.empty() ? std::string("screensaver") : name;
}

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._+-", c)) return false;
  return true;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') throw std::runtime_error("HOME is not set to a folder");
  return home;
}

// Joins the name unchecked; one that passes ValidName holds no '/', so the path stays in this
// folder.
std::string InstalledCopy(const std::string& home, const std::string& name) {
  return home + "/.local/lib/lumivale/" + name + ".scr";
}

void WriteWhole(const std::string& path, const std::string& data, mode_t mode) {
  // The folder must exist first, because the temporary file is made beside path.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  TAtomicFile out(path, mode, 0, TLinkRule::lrReplace);
  out.Write(data.data(), data.size());
  out.Commit();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace lumi::tool
