#pragma once
// Small fixtures for the bundle tests: byte files made in code, a private scratch folder.
#include <cstdint>
#include <string>
#include <vector>

namespace lumi::test {

using Bytes = std::vector<uint8_t>;

Bytes MarkerBytes();
Bytes Le32(int32_t v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& s);
// A bundle: marker, count, then (size, bytes) per file.
Bytes BundleOf(const std::vector<Bytes>& files, int32_t count = -1);
// A header text with the given names (Res0..), plus extra "key=value" lines.
std::string HeaderText(const std::vector<std::string>& names, const std::string& extra = "");

void WriteFile(const std::string& path, const Bytes& data);
void WriteFile(const std::string& path, const std::string& data);
Bytes ReadFile(const std::string& path);
bool Exists(const std::string& path);  // anything at the path, links not followed
std::vector<std::string> ListDir(const std::string& dir);  // sorted names

// A scratch folder for one test, removed with everything in it at the end.
class TScratch {
public:
  TScratch();
  ~TScratch();
  const std::string& Dir() const { return FDir; }  // ends in '/'
  std::string operator/(const std::string& name) const { return FDir + name; }

private:
  std::string FDir;
};

// Runs a shell command line, returns its exit status; stdout+stderr go to `output`.
int Run(const std::string& cmd, std::string* output = nullptr);
std::string StudioPath();  // LUMI_STUDIO, or empty when not set

}  // namespace lumi::test

namespace lumi {
class TProject;
}

namespace lumi::test {

struct ObjSpec {
  std::string Type;      // "IMG", "GIF", "TXT"
  std::string Filename;  // empty for a caption
};
// Replaces the project's objects with ones of the given kinds and files.
void SetObjects(TProject& project, const std::vector<ObjSpec>& objects);

// Collects what ShowMessage shows while it lives.
class TMessages {
public:
  TMessages();
  ~TMessages();
  std::vector<std::string> Texts;
};

}  // namespace lumi::test

namespace lumi::test {
// A small PNG picture of w x h pixels in one colour (0xAARRGGBB).
void WritePng(const std::string& path, int w, int h, uint32_t color);
}  // namespace lumi::test

#include <gtest/gtest.h>

namespace lumi::test {

std::string Quote(const std::string& s);  // for a shell command line

// Tests that run lumivale-studio; skipped when LUMI_STUDIO is not set.
class ToolTest : public ::testing::Test {
protected:
  void SetUp() override;
  int Studio(const std::string& args, std::string* out);  // exit status, stdout+stderr
  bool HasCommand(const std::string& name);
};

}  // namespace lumi::test

namespace lumi {
class TBitmap32;
}
namespace lumi::test {
void WritePng(const std::string& path, TBitmap32& bmp);  // RGB, no alpha channel
}  // namespace lumi::test
