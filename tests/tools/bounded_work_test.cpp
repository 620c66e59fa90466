// A few KB that claim the largest pictures allowed cost the commands that only describe a
// project (info, register) or show its picture small (thumbnail) little memory: each reads
// what it needs and decodes no more than the size it shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"

namespace lumi {
namespace {

using namespace test;

// The bomb's picture alone is 256 MB of pixels, its mask as many again; a command that
// decodes none of them at full size stays far below.
constexpr long kBoundKb = 200 * 1024;

class BoundedWork : public ToolTest {
protected:
  TTempDir Dir;
  TEnvGuard Home{"HOME", Dir / "home"};
  TEnvGuard Data{"XDG_DATA_HOME", std::nullopt};
  std::string Bomb = Dir / "bomb.zqp";
  std::string Built = Dir / "Bomb.scr";
  void SetUp() override {
    ToolTest::SetUp();
    const std::string bomb = BombProjectBytes();
    ASSERT_LT(bomb.size(), 8192u);
    WriteFile(Bomb, bomb);
    WriteFile(Built, Cat({Bytes(3000, 0x7f), BundleOf({Bytes(HeaderText({"ZQHeader.dat", "bomb.zqp"})), bomb})}));
  }
  int Measured(const std::string& args, long& peakKb, std::string* out = nullptr) {
    const int rc = RunMeasured(Quote(StudioPath()) + " " + args + " >" + Quote(Dir / "out.txt") + " 2>&1", peakKb);
    if (out) *out = ReadFile(Dir / "out.txt");
    return rc;
  }
};

TEST_F(BoundedWork, CommandsThatDescribeOrShrinkDecodeNothingAtFullSize) {
  struct Case {
    const char* Name;
    std::string Args;
  } cases[] = {
      {"thumbnail of a project", "thumbnail " + Quote(Bomb) + " " + Quote(Dir / "t.png") + " --size 128"},
      {"thumbnail of a screensaver", "thumbnail " + Quote(Built) + " " + Quote(Dir / "u.png")},
      {"info", "info " + Quote(Bomb)},
      {"info of a screensaver", "info --json " + Quote(Built)},
      {"register", "register " + Quote(Built) + " --config-dir " + Quote(Dir / "config")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    long peak = 0;
    std::string out;
    EXPECT_EQ(Measured(c.Args, peak, &out), 0) << out;
    EXPECT_LT(peak, kBoundKb) << "peak resident size in KB";
  }
  EXPECT_EQ(ReadFile(Dir / "t.png").substr(1, 3), "PNG");
  std::string out;
  ASSERT_EQ(Studio("info --json " + Quote(Bomb), &out), 0) << out;
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["image"]["width"], 8192);
  EXPECT_EQ(j["thumbnail"]["height"], 8192);
  EXPECT_EQ(j["mask"]["areas"][0], 1 << 25);
  EXPECT_EQ(j["mask"]["areas"][1], 1 << 25);
}

// A project whose picture field claims 1.5 GB, or whose mask field claims 512 MB (a hole
// that is read through, so smaller but still above the bound): a small JPEG (and a two-word
// mask), then a hole made with ftruncate (no disk, no memory), then the rest of the
// project. `before` is written first (a program and a bundle up to the project's stored
// size). The hole reads as zeros: picture bytes after the stream's end, or mask runs of
// no pixels.
enum class THole { hPicture, hMask };
void WriteSparseProject(const std::string& path, const std::string& before, bool bundle, THole hole) {
  const int64_t kGap = hole == THole::hPicture ? int64_t{1536} << 20 : int64_t{512} << 20;
  TProjectBytes p;
  p.Picture = JpegClaiming(64, 48);
  p.MaskWords = {64, 48};
  const std::string bytes = p.Build();
  const size_t maskAt = 8 + 4 + p.Title.size() + 4 + p.Description.size() + 4 + p.Thumbnail.size() + 4 + 4 * 32;
  const size_t pictureAt = maskAt + 4 + 4 * p.MaskWords.size();
  const size_t countAt = hole == THole::hPicture ? pictureAt : maskAt;
  const size_t split = hole == THole::hPicture ? pictureAt + 4 + p.Picture.size() : pictureAt;
  const int64_t count = hole == THole::hPicture ? static_cast<int64_t>(p.Picture.size()) + kGap : 2 + kGap / 4;
  std::string head = bytes.substr(0, split);
  head.replace(countAt, 4, Le32(static_cast<int32_t>(count)));
  const std::string tail = bytes.substr(split);
  std::string lead = before;
  if (bundle) lead += Le32(static_cast<int32_t>(static_cast<int64_t>(bytes.size()) + kGap));
  WriteFile(path, lead + head);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(lead.size() + head.size()) + kGap), 0);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
  close(fd);
}

// A project or a bundle whose sizes claim gigabytes (a hole in a sparse file) costs the
// commands that read it as stored neither the memory nor the disk it claims: the project
// is read in place inside the bundle, and a picture field only up to its stream's end.
TEST_F(BoundedWork, SparseGigabytesCostNeitherMemoryNorDisk) {
  const std::string project = Dir / "sparse.zqp";
  const std::string masked = Dir / "mask.zqp";
  const std::string built = Dir / "Sparse.scr";
  WriteSparseProject(project, "", false, THole::hPicture);
  WriteSparseProject(masked, "", false, THole::hMask);
  const std::string header = HeaderText({"ZQHeader.dat", "sparse.zqp"});
  WriteSparseProject(built, Cat({Bytes(3000, 0x7f), MarkerBytes(), Le32(2), Le32(static_cast<int32_t>(header.size())), header}),
                     true, THole::hPicture);
  // The run's temporary folder is watched, and no file the command writes may pass 1 MB.
  const std::string run = Dir / "run";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  const std::string env = "ulimit -f 1024; XDG_RUNTIME_DIR=" + Quote(run) + " TMPDIR=" + Quote(run) + " ";
  struct Case {
    const char* Name;
    std::string Args;
  } cases[] = {
      {"thumbnail of a project", "thumbnail " + Quote(project) + " " + Quote(Dir / "p.png")},
      {"thumbnail of a screensaver", "thumbnail " + Quote(built) + " " + Quote(Dir / "s.png")},
      {"info", "info --json " + Quote(project)},
      {"info of a screensaver", "info --json " + Quote(built)},
      {"thumbnail of a project with a sparse mask", "thumbnail " + Quote(masked) + " " + Quote(Dir / "m.png")},
      {"info of a project with a sparse mask", "info --json " + Quote(masked)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    long peak = 0;
    const int rc = RunMeasured(env + Quote(StudioPath()) + " " + c.Args + " >" + Quote(Dir / "out.txt") + " 2>&1", peak);
    EXPECT_EQ(rc, 0) << ReadFile(Dir / "out.txt");
    EXPECT_LT(peak, kBoundKb) << "peak resident size in KB";
    EXPECT_TRUE(std::filesystem::is_empty(run)) << "left in the temporary folder";
  }
  EXPECT_EQ(ReadFile(Dir / "p.png").substr(1, 3), "PNG");
  EXPECT_EQ(ReadFile(Dir / "s.png").substr(1, 3), "PNG");
  std::string out;
  ASSERT_EQ(Studio("info --json " + Quote(built), &out), 0) << out;
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["image"]["width"], 64);
  EXPECT_EQ(j["image"]["height"], 48);
  ASSERT_EQ(Studio("info --json " + Quote(masked), &out), 0) << out;
  j = nlohmann::json::parse(out);
  EXPECT_EQ(j["mask"]["width"], 64);
  EXPECT_EQ(j["mask"]["areas"][0], 64 * 48);
}

}  // namespace
}  // namespace lumi
