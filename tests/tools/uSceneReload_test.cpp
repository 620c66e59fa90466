// The preview's reload logic without a display: a scene read again when any file it
// depends on changes, however an editor saves it, and the last good project kept while
// the scene has a mistake.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "support/uTestFiles.h"
#include "tools/uSceneReload.h"

using namespace lumi;
using namespace lumi::tool;
using lumi::test::TTempDir;
using lumi::test::WriteFile;
using lumi::test::WritePng;

namespace {

// Generous: the reload itself comes within a few tenths of a second; a loaded machine
// slows it, it does not make a test fail.
constexpr int kWaitMs = 10000;
// How long "nothing happens" is watched for.
constexpr int kQuietMs = 400;

std::string Scene(int amp, const std::string& extra = "") {
  return "[Project]\nPicture=picture.png\nMask=mask.png\n[Wave0]\nAmp=" + std::to_string(amp) + "\nSpeed=10\n" +
         extra;
}

// As editors save: a new file beside the old one, renamed over it.
void SaveByRename(const std::string& path, const std::string& text) {
  WriteFile(path + ".new~", text);
  ASSERT_EQ(std::rename((path + ".new~").c_str(), path.c_str()), 0);
}

class SceneReload : public ::testing::Test {
protected:
  void SetUp() override {
    WritePng(Dir / "picture.png", 16, 12, 0xFF336699u);
    WritePng(Dir / "mask.png", 16, 12, 0xFF0000FFu);
    WriteFile(Dir / "scene.ini", Scene(5));
    Reloader = std::make_unique<TSceneReloader>(Dir / "scene.ini");
    ASSERT_EQ(Reloader->Load(), TReload::rlLoaded) << Reloader->Error();
    Project = Reloader->TakeProject();
  }
  // Waits for the next read; answers its result.
  TReload Next() { return Reloader->Poll(kWaitMs); }
  int32_t NewAmp() {
    Project = Reloader->TakeProject();
    return Project ? Project->WaveParam(0).Amp() : -1;
  }

  TTempDir Dir;
  std::unique_ptr<TSceneReloader> Reloader;
  std::unique_ptr<TProject> Project;
};

TEST_F(SceneReload, EveryWayOfSavingTheSceneReloadsIt) {
  EXPECT_EQ(Project->WaveParam(0).Amp(), 5);
  // Written in place (truncate, write, close).
  WriteFile(Dir / "scene.ini", Scene(7));
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  EXPECT_EQ(NewAmp(), 7);
  // Written beside and renamed over it.
  SaveByRename(Dir / "scene.ini", Scene(9));
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  EXPECT_EQ(NewAmp(), 9);
  // Deleted, then written anew: the deletion alone is a failed read, the new file loads.
  std::filesystem::remove(Dir / "scene.ini");
  EXPECT_EQ(Next(), TReload::rlFailed);
  EXPECT_NE(Reloader->Error().find("scene.ini"), std::string::npos) << Reloader->Error();
  WriteFile(Dir / "scene.ini", Scene(11));
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  EXPECT_EQ(NewAmp(), 11);
}

TEST_F(SceneReload, AMistakeKeepsTheLastGoodProjectUntilItIsMended) {
  SaveByRename(Dir / "scene.ini", Scene(5) + "Freq=ten\n");
  ASSERT_EQ(Next(), TReload::rlFailed);
  EXPECT_NE(Reloader->Error().find("[Wave0] Freq"), std::string::npos) << Reloader->Error();
  EXPECT_EQ(Reloader->TakeProject(), nullptr);  // nothing new: the caller plays on
  SaveByRename(Dir / "scene.ini", Scene(8));
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  EXPECT_TRUE(Reloader->Error().empty());
  EXPECT_EQ(NewAmp(), 8);
}

TEST_F(SceneReload, ThePictureAndMaskItNamesAreFollowedTooEvenWhenMissing) {
  // A new mask of another size is a mistake; the right size mends it.
  WritePng(Dir / "mask.new.png", 8, 8, 0xFF0000FFu);
  std::filesystem::rename(Dir / "mask.new.png", Dir / "mask.png");
  ASSERT_EQ(Next(), TReload::rlFailed);
  EXPECT_NE(Reloader->Error().find("[Project] Mask"), std::string::npos) << Reloader->Error();
  WritePng(Dir / "mask.png", 16, 12, 0xFFFF00FFu);
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();

  // A picture named but missing: the read fails; the picture appearing loads the scene.
  SaveByRename(Dir / "scene.ini", "[Project]\nPicture=later.png\n");
  ASSERT_EQ(Next(), TReload::rlFailed);
  EXPECT_NE(Reloader->Error().find("later.png"), std::string::npos) << Reloader->Error();
  WritePng(Dir / "later.png", 20, 10, 0xFF112233u);
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  Project = Reloader->TakeProject();
  EXPECT_EQ(Project->Image().Width(), 20);
}

TEST_F(SceneReload, OtherFilesInTheFolderChangeNothing) {
  WriteFile(Dir / "notes.txt", "a");
  WritePng(Dir / "other.png", 4, 4, 0xFF000000u);
  std::filesystem::rename(Dir / "notes.txt", Dir / "notes2.txt");
  EXPECT_EQ(Reloader->Poll(kQuietMs), TReload::rlNone);
}

TEST_F(SceneReload, AFileInAnotherFolderIsFollowed) {
  std::filesystem::create_directories(Dir / "art");
  WritePng(Dir / "art/pic.png", 16, 12, 0xFF445566u);
  SaveByRename(Dir / "scene.ini", "[Project]\nPicture=art/pic.png\n");
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  Reloader->TakeProject();
  WritePng(Dir / "art/pic.png", 24, 12, 0xFF445566u);
  ASSERT_EQ(Next(), TReload::rlLoaded) << Reloader->Error();
  EXPECT_EQ(Reloader->TakeProject()->Image().Width(), 24);
}

TEST(SceneReloadInput, AProjectFileIsFollowedAsWell) {
  TTempDir dir;
  WritePng(dir / "picture.png", 16, 12, 0xFF336699u);
  WriteFile(dir / "scene.ini", "[Project]\nPicture=picture.png\n[Wave0]\nAmp=3\n");
  TSceneReloader scene(dir / "scene.ini");
  ASSERT_EQ(scene.Load(), TReload::rlLoaded);
  scene.TakeProject()->SaveToFile(dir / "a.zqp");
  TSceneReloader project(dir / "a.zqp");
  ASSERT_EQ(project.Load(), TReload::rlLoaded) << project.Error();
  std::unique_ptr<TProject> p = project.TakeProject();
  p->WaveParam(0).SetAmp(6);
  p->SaveToFile(dir / "a.zqp");  // the project's own save: a temporary file renamed over it
  ASSERT_EQ(project.Poll(kWaitMs), TReload::rlLoaded) << project.Error();
  EXPECT_EQ(project.TakeProject()->WaveParam(0).Amp(), 6);
  WriteFile(dir / "a.zqp", "not a project");
  ASSERT_EQ(project.Poll(kWaitMs), TReload::rlFailed);
  EXPECT_NE(project.Error().find("a.zqp"), std::string::npos) << project.Error();
}

}  // namespace
