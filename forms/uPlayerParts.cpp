#include "forms/uPlayerParts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/uErrors.h"
#include "core/uPaths.h"
#include "project/uZQProject.h"

#if __has_include("engine/uAnimEngine.h")
#include "engine/uAnimEngine.h"
#define LUMI_HAVE_ENGINE 1
#endif
#if __has_include("project/uProjectExtractor.h")
#include "project/uProjectExtractor.h"
#define LUMI_HAVE_BUNDLE 1
#endif

namespace lumi {

#ifdef LUMI_HAVE_BUNDLE
#error "bind the bundle reader here"
#else
void LoadBundleInto(const std::string& source, TProject&, TBundleFiles&) {
  throw ELumiError(source + ": this player was built without the bundle reader");
}
bool ClearBundleFiles(TBundleFiles& files) {
  for (const auto& f : files.Resfile) std::remove(f.c_str());
  files.Resfile.clear();
  if (files.TempPath.empty()) return true;
  const bool ok = ::rmdir(files.TempPath.c_str()) == 0 || !DirectoryExists(files.TempPath);
  files.TempPath.clear();
  return ok;
}
bool ExtractBundleProject(const std::string&, const std::string&) { return false; }
std::string PrivateTempFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && *run == '/' && DirectoryExists(run)) return IncludeTrailingSlash(run);
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = (tmp && *tmp == '/' && DirectoryExists(tmp)) ? tmp : "/tmp";
  const std::string dir = JoinPath(base, "lumivale-" + std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    throw ELumiError(dir + ": not a private folder of this user");
  return IncludeTrailingSlash(dir);
}
#endif

#ifdef LUMI_HAVE_ENGINE
#error "bind the engine here"
#else
std::unique_ptr<TEngineLink> CreateEngineLink() {
  throw ELumiError("this player was built without the water engine");
}
#endif

}  // namespace lumi
