// Files that several runs change at once (~/.xscreensaver, the studio catalogue): each run
// reads, changes and writes them back under the file's lock, so that runs at the same time
// keep each other's changes; the temporary file of a run that was killed goes with the
// next run that writes there. Real processes, started together.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"

using namespace lumi;
using namespace lumi::test;

namespace {

class SharedFiles : public ToolTest {
protected:
  TTempDir Dir;
  std::string Home = Dir / "home";
  TEnvGuard HomeGuard{"HOME", Home};
  TEnvGuard DataGuard{"XDG_DATA_HOME", Dir / "data"};

  // `count` runs of the tool at once, `args` with {} replaced by the run's number; the
  // exit codes, in order.
  std::string AtOnce(int count, const std::string& args) {
    std::string script;
    for (int i = 0; i < count; ++i) {
      std::string a;
      for (size_t from = 0;;) {
        const size_t at = args.find("{}", from);
        a += args.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) break;
        a += std::to_string(i);
        from = at + 2;
      }
      script += Quote(StudioPath()) + " " + a + " >/dev/null 2>&1 & p" + std::to_string(i) + "=$!\n";
    }
    for (int i = 0; i < count; ++i) script += "wait $p" + std::to_string(i) + "; printf %s $?\n";
    std::string out;
    test::Run("sh -c " + Quote(script), &out);
    return out;
  }
};

TEST_F(SharedFiles, RegisterRunsAtOnceKeepEveryEntry) {
  ::mkdir(Home.c_str(), 0700);
  TProjectBytes project;
  WriteFile(Dir / "Lake.scr",
            Cat({Bytes(3000, 0x7f), BundleOf({Bytes(HeaderText({"ZQHeader.dat", "p.zqp"})), Bytes(project.Build())})}));
  // Left by a run killed while it wrote the list: no live run holds it.
  const std::string stale = Home + "/..xscreensaver.tmp-Ab12Cd";
  WriteFile(stale, "half a list");
  EXPECT_EQ(AtOnce(12, "register " + Quote(Dir / "Lake.scr") + " --name L{} --config-dir " + Quote(Dir / "config")),
            std::string(12, '0'));
  const std::string list = ReadFile(Home + "/.xscreensaver");
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(list.find("/L" + std::to_string(i) + ".scr --root"), std::string::npos) << i << "\n" << list;
  EXPECT_FALSE(std::filesystem::exists(stale));

  EXPECT_EQ(AtOnce(12, "unregister L{} --config-dir " + Quote(Dir / "config")), std::string(12, '0'));
  EXPECT_FALSE(std::filesystem::exists(Home + "/.xscreensaver")) << ReadFile(Home + "/.xscreensaver");
}

TEST_F(SharedFiles, CatalogueRunsAtOnceKeepEveryEntry) {
  TProjectBytes project;
  WriteFile(Dir / "in.zqp", project.Build());
  EXPECT_EQ(AtOnce(10, "save " + Quote(Dir / "in.zqp") + " " + Quote(Dir / "out{}.zqp") + " --catalog"),
            std::string(10, '0'));
  const std::string catalogue = ReadFile(Dir / "data/Quorvane/Common/Driftmere.ini");
  for (int i = 0; i < 10; ++i)
    EXPECT_NE(catalogue.find("out" + std::to_string(i) + ".zqp"), std::string::npos) << i << "\n" << catalogue;
}

// A render killed while it wrote its video leaves hundreds of MB beside the target: the
// next render of that file removes them.
TEST_F(SharedFiles, ARenderRemovesTheTemporaryOfAKilledOne) {
  WriteFile(Dir / "in.zqp", FixtureProjectBytes());
  const std::string stale = Dir / ".clip.mp4.tmp-Ab12Cd";
  WriteFile(stale, "part of a video");
  std::string out;
  ASSERT_EQ(Studio("render " + Quote(Dir / "in.zqp") + " --out " + Quote(Dir / "clip.mp4") + " --seconds 1 --fps 5", &out),
            0)
      << out;
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(Dir / "clip.mp4"));
}

}  // namespace
