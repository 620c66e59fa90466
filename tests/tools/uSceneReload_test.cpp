// The preview's reload logic without a display: a scene read again when any file it
// depends on changes, however an editor saves it, and the last good project kept while
// the scene has a mistake.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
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

// Waits, a read at a time, until one loads; false when none did within the wait.
bool LoadsWithin(TSceneReloader& r) {
  for (int i = 0; i < 20; ++i) {
    const TReload got = r.Poll(kWaitMs);
    if (got == TReload::rlLoaded) return true;
    if (got == TReload::rlNone) return false;
  }
  return false;
}

// A scene folder deleted and made again, or moved away and copied back, is followed by
// its path: edits after that reload as before.
TEST(SceneReloadInput, AFolderMadeAgainIsWatchedAgain) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away and copied back" : "deleted and made again");
    TTempDir dir;
    const std::string scene = dir / "scene";
    std::filesystem::create_directories(scene);
    WritePng(scene + "/picture.png", 16, 12, 0xFF336699u);
    WriteFile(scene + "/scene.ini", "[Project]\nPicture=picture.png\n[Wave0]\nAmp=3\n");
    TSceneReloader r(scene + "/scene.ini");
    ASSERT_EQ(r.Load(), TReload::rlLoaded) << r.Error();
    r.TakeProject();
    if (moved) {
      std::filesystem::rename(scene, dir / "away");
      std::filesystem::copy(dir / "away", scene);
    } else {
      std::filesystem::remove_all(scene);
      std::filesystem::create_directories(scene);
      WritePng(scene + "/picture.png", 16, 12, 0xFF336699u);
      WriteFile(scene + "/scene.ini", "[Project]\nPicture=picture.png\n[Wave0]\nAmp=3\n");
    }
    ASSERT_TRUE(LoadsWithin(r)) << r.Error();
    r.TakeProject();
    // Drain what the copy or the writes still report, then edit.
    while (r.Poll(kQuietMs) != TReload::rlNone) r.TakeProject();
    SaveByRename(scene + "/scene.ini", "[Project]\nPicture=picture.png\n[Wave0]\nAmp=7\n");
    ASSERT_TRUE(LoadsWithin(r)) << r.Error();
    EXPECT_EQ(r.TakeProject()->WaveParam(0).Amp(), 7);
  }
}

// Something other than a file in the scene's place is named as what it is.
TEST(SceneReloadInput, APipeOrAFolderInTheScenesPlaceIsNamed) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder.ini");
  for (const auto& [name, what] : {std::pair{"pipe.ini", "is a named pipe"}, std::pair{"folder.ini", "is a folder"},
                                   std::pair{"missing.ini", "no such file"}}) {
    SCOPED_TRACE(name);
    TSceneReloader r(dir / name);
    ASSERT_EQ(r.Load(), TReload::rlFailed);
    EXPECT_NE(r.Error().find(what), std::string::npos) << r.Error();
  }
}

size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A built program previewed while it is rebuilt: each load's extracted copies (in the
// runtime folder, which lives in memory) and its descriptors go when the next project
// takes over; ten rebuilds kept eleven folders and two descriptors each.
TEST(SceneReloadInput, ARebuiltProgramLetsGoOfWhatItReplaced) {
  TTempDir dir, runtime;
  std::string rt = runtime.Path();
  rt.pop_back();
  test::TEnvGuard guard("XDG_RUNTIME_DIR", rt);
  WritePng(dir / "picture.png", 16, 12, 0xFF336699u);
  WriteFile(dir / "scene.ini", "[Project]\nPicture=picture.png\n");
  TSceneReloader scene(dir / "scene.ini");
  ASSERT_EQ(scene.Load(), TReload::rlLoaded);
  scene.TakeProject()->SaveToFile(dir / "p.zqp");
  const auto build = [&](int amp) {
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(dir / "p.zqp"));
    p.WaveParam(0).SetAmp(amp);
    p.SaveToFile(dir / "q.zqp");
    const std::string bundle = test::BundleOf({test::HeaderText({"ZQHeader.dat", "ZQTemp.zqp"}), test::ReadFile(dir / "q.zqp")});
    WriteFile(dir / "Lake.scr.new", test::Cat({test::Bytes(1000, 0x7f), bundle}));
    std::filesystem::rename(dir / "Lake.scr.new", dir / "Lake.scr");
  };
  build(1);
  TSceneReloader r(dir / "Lake.scr");
  ASSERT_EQ(r.Load(), TReload::rlLoaded) << r.Error();
  std::unique_ptr<TProject> playing = r.TakeProject();
  size_t fds = 0;
  for (int i = 2; i <= 11; ++i) {
    build(i);
    ASSERT_TRUE(LoadsWithin(r)) << r.Error();
    playing = r.TakeProject();
    ASSERT_EQ(playing->WaveParam(0).Amp(), i);
    size_t folders = 0;
    for (const auto& e : std::filesystem::directory_iterator(runtime.Path()))
      folders += e.path().filename().string().rfind("lumivale-run.", 0) == 0;
    EXPECT_EQ(folders, 1u) << "after rebuild " << i;
    if (i == 2) fds = OpenDescriptors();
    else EXPECT_EQ(OpenDescriptors(), fds) << "after rebuild " << i;
  }
}

}  // namespace
