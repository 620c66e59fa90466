/*
 * Prepares a test's surroundings, environment variables and a temporary folder, and undoes each
 * change when the object that made it is destroyed.
 */
#include "objects/uObjectTest_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lumi::test {

TEnvGuard::TEnvGuard(std::string name, const std::optional<std::string>& value) : FName(std::move(name)) {
  // Copied before the change, since setenv may invalidate what getenv points to.
  if (const char* old = std::getenv(FName.c_str())) FOld = old;
  if (value) ::setenv(FName.c_str(), value->c_str(), 1);
  else ::unsetenv(FName.c_str());
}

TEnvGuard::~TEnvGuard() {
  if (FOld) ::setenv(FName.c_str(), FOld->c_str(), 1);
  else ::unsetenv(FName.c_str());
}

TTempDir::TTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumi-objects-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  FPath = tmpl + "/";
}

TTempDir::~TTempDir() {
  // With an error code remove_all reports failure without throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string TTempDir::MakeFile(const std::string& relPath, const std::string& content) const {
  std::filesystem::path p = std::filesystem::path(FPath) / relPath;
  std::filesystem::create_directories(p.parent_path());
  // The unnamed stream closes at the end of this statement, so the content is written before the
  // path is answered.
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

std::string CrLf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

}  // namespace lumi::test
