// A few KB that claim the largest pictures allowed cost the commands that only describe a
// project (info, register) or show its picture small (thumbnail) little memory: each reads
// what it needs and decodes no more than the size it shows.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lumi
