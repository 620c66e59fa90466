#pragma once
// Shared fixtures of the object tests: environment variables set for one test and a
// temporary folder that is removed afterwards.
#include <optional>
#include <string>

namespace lumi::test {

// Sets (or, with nullopt, unsets) an environment variable and restores it on destruction.
class TEnvGuard {
public:
  TEnvGuard(std::string name, const std::optional<std::string>& value);
  ~TEnvGuard();
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

// A fresh folder below the system's temporary folder, removed with its contents.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // Ends in "/".
  const std::string& Path() const { return FPath; }
  // Creates a file (and its folders) below the folder; answers its full path.
  std::string MakeFile(const std::string& relPath, const std::string& content = "x") const;

private:
  std::string FPath;
};

// CR LF joined lines, each followed by CR LF.
std::string CrLf(std::initializer_list<const char*> lines);

}  // namespace lumi::test
