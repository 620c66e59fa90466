// The bundle as the player window loads it: what went wrong while its files were written
// reaches the user, and nothing of the run stays behind.
#include "player/uBundleFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/uByteIO.h"
#include "project/uBundleReader.h"
#include "project/uZQProject.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Le32(int32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// A scratch folder standing in for $XDG_RUNTIME_DIR while one test runs.
class PlayerBundle : public ::testing::Test {
protected:
  void SetUp() override {
    char templ[] = "/tmp/lumi-parts-test.XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    Dir = templ;
    ASSERT_TRUE(fs::create_directory(Dir + "/run"));
    fs::permissions(Dir + "/run", fs::perms::owner_all);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    HadRuntime = old != nullptr;
    if (old) OldRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", (Dir + "/run").c_str(), 1);
  }
  void TearDown() override {
    if (HadRuntime) ::setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(Dir);
  }
  // A program file: some player bytes, then a bundle of the given (name, bytes) files
  // with a header naming them.
  std::string Program(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string header = "[Header]\r\nResCount=" + std::to_string(files.size() + 1) + "\r\nRes0=ZQHeader.dat\r\n";
    for (size_t i = 0; i < files.size(); ++i)
      header += "Res" + std::to_string(i + 1) + "=" + files[i].first + "\r\n";
    const auto& m = BundleMarker();
    std::string out(500, '\x90');
    out.append(reinterpret_cast<const char*>(m.data()), m.size());
    out += Le32(static_cast<int32_t>(files.size() + 1)) + Le32(static_cast<int32_t>(header.size())) + header;
    for (const auto& f : files) out += Le32(static_cast<int32_t>(f.second.size())) + f.second;
    const std::string path = Dir + "/Lake.scr";
    WriteAll(path, out);
    return path;
  }
  std::string ProjectBytes() {
    TProject p;
    p.Image().SetSize(8, 6);
    p.Image().Clear(0xFF204060);
    p.SaveToFile(Dir + "/p.zqp");
    return ReadAll(Dir + "/p.zqp");
  }
  std::string Dir, OldRuntime;
  bool HadRuntime = false;
};

TEST_F(PlayerBundle, FilesThatCouldNotBeWrittenAreReportedOnStderr) {
  const std::string longName = std::string(300, 'o') + ".png";  // longer than a file name may be
  const std::string program = Program({{"ZQTemp.zqp", ProjectBytes()}, {longName, "png"}, {"sound0.wav", "RIFF"}});
  TProject project;
  TBundleLoad files;
  testing::internal::CaptureStderr();
  LoadBundleInto(program, project, files);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(longName), std::string::npos) << err;
  EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
  EXPECT_EQ(project.Image().Width(), 8);
  EXPECT_EQ(ReadAll(files.TempPath + "sound0.wav"), "RIFF");
  EXPECT_TRUE(ClearBundleFiles(files));
  EXPECT_TRUE(fs::is_empty(Dir + "/run"));
}

}  // namespace
}  // namespace lumi
