#pragma once
// Files for tests: a private temporary folder per test, whole-file reading and writing, and
// small PNG pictures. Every test program links these (tests/support); single-threaded use.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {
class TBitmap32;
}

namespace lumi::test {

// A fresh folder below the system's temporary folder, removed with everything in it when
// the object goes (its own permissions are restored first, so a test may narrow them).
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // Ends in '/'.
  const std::string& Path() const { return FPath; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return FPath + name; }
  // Creates a file (and its folders) below the folder; answers its full path.
  std::string MakeFile(const std::string& relPath, const std::string& content = "x") const;

private:
  std::string FPath;
};

// The whole file, bytes as they are; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's content.
void WriteFile(const std::string& path, std::string_view data);

bool Exists(const std::string& path);                      // anything at the path, links not followed
std::vector<std::string> ListDir(const std::string& dir);  // sorted names

// A PNG picture of w x h pixels in one colour (0xAARRGGBB), with its alpha channel.
void WritePng(const std::string& path, int w, int h, uint32_t color);
// The bitmap as an RGB PNG (no alpha channel).
void WritePng(const std::string& path, TBitmap32& bmp);

}  // namespace lumi::test
