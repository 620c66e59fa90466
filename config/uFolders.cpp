/*
 * Works out the per-user folders as plain strings, taking the environment first, then the password
 * database, then "/". Each public path is a base from XdgDir or HomeDir with a fixed tail, and no
 * path is checked for existence.
 */
#include "config/uFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/uIniFiles.h"
#include "core/uPaths.h"

namespace lumi {
namespace {

std::string HomeDir() {
  const std::string home = UserHomeDir();
  return home.empty() ? std::string("/") : home;
}

// An XDG base directory: the variable when it holds an absolute path, else HOME + fallback.
std::string XdgDir(const char* var, const char* homeRelative) {
  if (const char* v = std::getenv(var); v && v[0] == '/') return IncludeTrailingSlash(v);
  return IncludeTrailingSlash(JoinPath(HomeDir(), homeRelative));
}

}  // namespace

std::string UserHomeDir() {
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
  // No HOME (a stripped environment): ask the password database.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* res = nullptr;
  // A user without an entry gives return value 0 with res null, so both are tested. pw_dir points
  // into buf; the returned std::string copies it before buf goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir &&
      res->pw_dir[0] == '/')
    return res->pw_dir;
  return std::string();
}

int GetWinVersion() { return 0; }

std::string GetCommonDir() { return XdgDir("XDG_DATA_HOME", ".local/share") + "Quorvane/Common/"; }

std::string GetUserDataDir() { return XdgDir("XDG_CONFIG_HOME", ".config") + "Quorvane/"; }

std::string GetMyDocumentsDir() { return JoinPath(HomeDir(), "Documents"); }

std::string GetProgramFilesDir() {
  std::string dir = ExtractFilePath(ProgramPath());
  const std::string part = "LumivaleStudio/";
  const std::string upper = UpperCaseAscii(dir);
  // The position found in the upper-cased copy fits dir because changing ASCII case keeps the
  // length: "/opt/lumivalestudio/bin/" becomes "/opt/bin/".
  if (size_t p = upper.find(UpperCaseAscii(part)); p != std::string::npos) dir.erase(p, part.size());
  return IncludeTrailingSlash(dir);
}

}  // namespace lumi
