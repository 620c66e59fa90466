// The tool's writers (save, build, new --out) on a full filesystem and under a file-size
// limit: the command fails, and the file it would have replaced stays exactly as it was,
// with no temporary file left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/uBitmap32.h"
#include "support/uTestFiles.h"
#include "support/uTestFullDisk.h"
#include "support/uTestProcess.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Holds the inputs of the three writers in a temporary folder: a picture, a scene file naming it
// and a player of 20000 filler bytes. New and Build return the tool's exit code and hand back its
// output in text.
class AtomicWrites : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here.
    if (IsSkipped()) return;
    // A noisy picture, so that the project is tens of kilobytes (JPEG cannot squeeze it).
    TBitmap32 pic(160, 120);
    uint32_t seed = 12345;
    for (int y = 0; y < pic.Height(); ++y)
      for (int x = 0; x < pic.Width(); ++x) {
        // Unsigned arithmetic wraps at 2^32, so the sequence is well defined and the same on each
        // run. The colour takes the upper 24 bits, as the low bits of such a generator repeat
        // after few steps.
        seed = seed * 1664525u + 1013904223u;
        pic.SetPixel(x, y, 0xFF000000u | (seed >> 8));
      }
    WritePng(Dir / "pic.png", pic);
    WriteFile(Dir / "scene.ini", "[Project]\nTitle=Sea\nPicture=pic.png\n[Wave0]\nEnabled=1\n");
    WriteFile(Dir / "player", std::string(20000, 'P'));
    ::chmod((Dir / "player").c_str(), 0755);
  }
  int New(const std::string& out, std::string* text) {
    return Studio("new " + Quote(Dir / "scene.ini") + " --out " + Quote(out), text);
  }
  int Build(const std::string& project, const std::string& out, std::string* text) {
    return Studio("build " + Quote(project) + " --out " + Quote(out) + " --player " + Quote(Dir / "player"), text);
  }
  TTempDir Dir;
};

TEST_F(AtomicWrites, AFullFilesystemLosesNoFile) {
  TFullDisk disk(512);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  std::string out;
  const std::string project = disk / "p.zqp", scr = disk / "p.scr";
  // Both files are made while there is room; their bytes are the reference for the checks after
  // Fill.
  ASSERT_EQ(New(project, &out), 0) << out;
  ASSERT_EQ(Build(project, scr, &out), 0) << out;
  const std::string projectBytes = ReadFile(project), scrBytes = ReadFile(scr);
  ASSERT_GT(projectBytes.size(), 10000u);
  disk.Fill();

  // Input and output are one path, so a writer that truncated its target first would destroy the
  // only copy.
  EXPECT_EQ(Studio("save " + Quote(project) + " " + Quote(project), &out), 1) << out;
  EXPECT_NE(out.find("No space left"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(project), projectBytes) << "save over its own input";
  EXPECT_EQ(Build(project, scr, &out), 1) << out;
  EXPECT_EQ(ReadFile(scr), scrBytes) << "build over a working screensaver";
  EXPECT_EQ(New(project, &out), 1) << out;
  EXPECT_EQ(ReadFile(project), projectBytes) << "new --out over an existing project";

  // The exact listing would show a leftover temporary file as an extra name.
  EXPECT_EQ(ListDir(disk.Path()), (std::vector<std::string>{".filler", "p.scr", "p.zqp"}));
  disk.Free();
  EXPECT_EQ(Studio("info " + Quote(project), &out), 0) << out;
}

TEST_F(AtomicWrites, AFileSizeLimitLosesNoFile) {
  std::string out;
  const std::string project = Dir / "p.zqp", scr = Dir / "p.scr";
  ASSERT_EQ(New(project, &out), 0) << out;
  ASSERT_EQ(Build(project, scr, &out), 0) << out;
  const std::string projectBytes = ReadFile(project), scrBytes = ReadFile(scr);
  // Over twice the 8 KB limit set below, so a rewrite has to run into it.
  ASSERT_GT(projectBytes.size(), 16 * 1024u);
  // The limit in 1 KB blocks; the writers must fail, not be killed by SIGXFSZ.
  const std::string limit = "ulimit -f 8; exec " + Quote(StudioPath()) + " ";
  // The limit holds for the bash child only, and exec makes the exit code the tool's own. Run is
  // qualified because testing::Test has a private member of that name, which lookup would find
  // first.
  EXPECT_EQ(test::Run("bash -c " + Quote(limit + "save " + Quote(project) + " " + Quote(project)), &out), 1) << out;
  EXPECT_EQ(ReadFile(project), projectBytes);
  EXPECT_EQ(test::Run("bash -c " + Quote(limit + "build " + Quote(project) + " --out " + Quote(scr) + " --player " +
                                 Quote(Dir / "player")),
                &out),
            1)
      << out;
  EXPECT_EQ(ReadFile(scr), scrBytes);
  EXPECT_EQ(test::Run("bash -c " + Quote(limit + "new " + Quote(Dir / "scene.ini") + " --out " + Quote(project)), &out), 1)
      << out;
  EXPECT_EQ(ReadFile(project), projectBytes);
  EXPECT_EQ(ListDir(Dir.Path()), (std::vector<std::string>{"p.scr", "p.zqp", "pic.png", "player", "scene.ini"}));
}

}  // namespace
