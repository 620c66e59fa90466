// The render command end to end, through the built tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/uErrors.h"
#include "project/uZQProject.h"
#include "support/uTestFiles.h"

namespace fs = std::filesystem;
using namespace lumi;

namespace {

const char* Studio() { return std::getenv("LUMI_STUDIO"); }

int RunStudio(const std::string& args) {
  const std::string cmd = std::string("\"") + Studio() + "\" " + args + " >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string ReadAll(const fs::path& p) { return test::ReadFile(p.string()); }

// A small project with two water areas, one mirrored, saved through the project writer.
// Answers false when the writer is not available in this build.
bool WriteSampleProject(const fs::path& file) {
  TProject p;
  p.Image().SetSize(48, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) p.Image().SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 7) << 8 | 0x40);
  p.Mask().SetSize(48, 32);
  for (int y = 18; y < 32; ++y)
    for (int x = 0; x < 48; ++x) p.Mask().SetPixel(x, y, x < 30 ? 0x000000FFu : 0x00FF00FFu);
  p.OrgWidth = 48;
  p.OrgHeight = 32;
  for (int i = 0; i < 8; ++i) p.WaveParam(i).SetReaderPresets();
  p.WaveParam(0).SetMirror(true);
  p.WaveParam(1).SetHorizontal(true);
  p.WaveParam(1).SetDistortion(3);
  try {
    p.SaveToFile(file.string());
  } catch (const ELumiError&) {
    return false;
  }
  return true;
}

}  // namespace

TEST(RenderCommand, RefusesBadArgumentsAndInputs) {
  ASSERT_NE(Studio(), nullptr) << "LUMI_STUDIO is not set";
  const test::TTempDir tmp;
  const fs::path out = tmp / "refused";
  struct Case {
    std::string args;
    int exitCode;
  };
  const Case cases[] = {
      {"render", 2},
      {"render in.zqp", 2},                                   // no --out
      {"render --out " + out.string(), 2},                    // no INPUT
      {"render a b --out " + out.string(), 2},
      {"render a --out " + out.string() + " --frames -1", 2},
      {"render a --out " + out.string() + " --size 0x5", 2},
      {"render a --out " + out.string() + " --size 12", 2},
      {"render a --out " + out.string() + " --bogus", 2},
      {"render /nonexistent/in.zqp --out " + out.string(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(RunStudio(c.args), c.exitCode);
  }
  EXPECT_FALSE(fs::exists(out));  // a refused input leaves no folder behind
  EXPECT_EQ(RunStudio("render --help"), 0);
}

TEST(RenderCommand, SameArgumentsWriteTheSameFrames) {
  ASSERT_NE(Studio(), nullptr);
  const test::TTempDir tmp;
  const fs::path dir = tmp / "same";
  fs::create_directories(dir);
  const fs::path project = dir / "sample.zqp";
  if (!WriteSampleProject(project)) GTEST_SKIP() << "no project writer in this build";

  const std::string common = "render \"" + project.string() + "\" --frames 6 --frame-ms 40 --seed 5 --out ";
  ASSERT_EQ(RunStudio(common + "\"" + (dir / "a").string() + "\""), 0);
  ASSERT_EQ(RunStudio(common + "\"" + (dir / "b").string() + "\""), 0);
  for (int k = 0; k <= 6; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", k);
    SCOPED_TRACE(name);
    const std::string a = ReadAll(dir / "a" / name), b = ReadAll(dir / "b" / name);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
  }
  EXPECT_FALSE(fs::exists(dir / "a" / "frame_00007.png"));
  // The waves move: the last frame differs from the first.
  EXPECT_NE(ReadAll(dir / "a" / "frame_00000.png"), ReadAll(dir / "a" / "frame_00006.png"));

  // An unwritable output folder is refused.
  const fs::path ro = dir / "ro";
  fs::create_directories(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  if (access(ro.c_str(), W_OK) != 0) {  // root writes anyway
    EXPECT_EQ(RunStudio(common + "\"" + ro.string() + "\""), 1);
  }
  fs::permissions(ro, fs::perms::owner_all);
}
