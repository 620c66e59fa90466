// Another local user plants links in a shared folder (sticky, writable by all, like the
// system's temporary folder) at the names our writers are told to write. No writer may
// follow them: build, save, new --out and render --out refuse, the file the link points
// at stays as it was, and no temporary file of ours is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestSecondUser.h"

using namespace lumi;
using namespace lumi::test;

namespace {

class PlantedLinks : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (IsSkipped()) return;
    if (!Other.Ready()) GTEST_SKIP() << Other.Reason();
    WritePng(Dir / "pic.png", 32, 24, 0xFF336699u);
    WriteFile(Dir / "scene.ini", "[Project]\nTitle=Sea\nPicture=pic.png\n[Wave0]\nEnabled=1\n");
    WriteFile(Dir / "player", std::string(2000, 'P'));
    ::chmod((Dir / "player").c_str(), 0755);
    WriteFile(Victim, "the victim's notes\n");
    ::chmod(Victim.c_str(), 0600);
    ASSERT_EQ(Studio("new " + Quote(Dir / "scene.ini") + " --out " + Quote(Dir / "p.zqp"), &Out), 0) << Out;
  }
  // The other user makes `name` in the shared folder a link to the victim's file.
  void Plant(const std::string& name) {
    const std::string link = Shared / name, target = Victim;
    ASSERT_TRUE(Other.AsUser([&] { return ::symlink(target.c_str(), link.c_str()) == 0; })) << link;
  }

  TSecondUser Other;
  TTempDir Dir;
  TSharedDir Shared;
  std::string Victim = Dir / "notes.txt";
  std::string Out;
};

TEST_F(PlantedLinks, NoWriterFollowsALinkInASharedFolder) {
  const std::string project = Dir / "p.zqp";
  struct TCase {
    const char* name;
    std::string args;
  };
  const TCase cases[] = {
      {"x.scr", "build " + Quote(project) + " --out " + Quote(Shared / "x.scr") + " --player " + Quote(Dir / "player")},
      {"saved.zqp", "save " + Quote(project) + " " + Quote(Shared / "saved.zqp")},
      {"new.zqp", "new " + Quote(Dir / "scene.ini") + " --out " + Quote(Shared / "new.zqp")},
      {"frame_00000.png", "render " + Quote(project) + " --frames 1 --out " + Quote(Shared.Path())},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Plant(c.name);
    EXPECT_EQ(Studio(c.args, &Out), 1) << Out;
    EXPECT_NE(Out.find("symbolic link"), std::string::npos) << Out;
    struct stat st {};
    ASSERT_EQ(::stat(Victim.c_str(), &st), 0);
    EXPECT_EQ(ReadFile(Victim), "the victim's notes\n");
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ::unlink((Shared / c.name).c_str());
    EXPECT_EQ(ListDir(Shared.Path()), std::vector<std::string>{}) << "left behind in the shared folder";
  }
}

TEST_F(PlantedLinks, TheUsersOwnLinkInAPrivateFolderIsStillFollowed) {
  // A link to a project kept elsewhere stays a link, and the project behind it is renewed.
  const std::string link = Dir / "link.zqp";
  ASSERT_EQ(::symlink((Dir / "p.zqp").c_str(), link.c_str()), 0);
  ASSERT_EQ(Studio("save " + Quote(Dir / "p.zqp") + " " + Quote(link), &Out), 0) << Out;
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
