// A whole build and load: a project with objects, music and sounds is built into a program
// file and read back the way the player reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/uByteIO.h"
#include "core/uIniFiles.h"
#include "objects/uAnimObject.h"
#include "objects/uAnimObjects.h"
#include "project/uBundleBuilder.h"
#include "project/uProject_support.h"
#include "project/uZQProject.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// The common folder lives in the scratch folder for the test's lifetime.
class BuildFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The value is copied at once because setenv below may invalidate the pointer from getenv.
    // FHadData is kept apart from the text so that a variable set to nothing is not mistaken for
    // one that was unset.
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) FOldData = old;
    FHadData = old != nullptr;
    setenv("XDG_DATA_HOME", (Dir / "data").c_str(), 1);
    // Ends in a slash because file names are joined to it with a plain +.
    Common = Dir / "data/Quorvane/Common/";
    // mkdir makes one level at a time, so a parent has to stand before its children in this list.
    for (const char* d : {"data", "data/Quorvane", "data/Quorvane/Common", "data/Quorvane/Common/Sounds",
                          "data/Quorvane/Common/images", "m", "s"})
      ::mkdir((Dir / d).c_str(), 0700);
    // This has to be a real picture, as the project loads it and its width is checked later. The
    // other media files are only carried as bytes, so short texts will do.
    WritePng(Dir / "pic.png", 40, 30, 0xFF336699);
    WriteFile(Dir / "obj.png", Bytes("png bytes"));
    WriteFile(Dir / "anim.gif", Bytes("gif bytes"));
    WriteFile(Dir / "m/song.mp3", Bytes("mp3 bytes"));
    // The two sounds lie in different places: rain.wav in the common Sounds folder, where its bare
    // name is looked up, and bird.wav in a folder that only its full path leads to.
    WriteFile(Common + "Sounds/rain.wav", Bytes("rain bytes"));
    WriteFile(Dir / "s/bird.wav", Bytes("bird bytes"));
    WriteFile(Dir / "VXScr.dat", Bytes(5000, 0x90));
  }
  void TearDown() override {
    // The environment outlives the fixture, so without this later tests in the same process would
    // look for common files in a deleted folder.
    if (FHadData) setenv("XDG_DATA_HOME", FOldData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  // The seven-file example: image, caption, GIF; music; a bare and a full sound name.
  void MakeProject(TProject& project) {
    project.InsertImageFromFile(Dir / "pic.png", true);
    project.Title = "Sea";
    // The caption sits between the two files on purpose: it has no file, yet it keeps its index,
    // which leaves a gap in the bundled names.
    SetObjects(project, {{"IMG", Dir / "obj.png"}, {"TXT", ""}, {"GIF", Dir / "anim.gif"}});
    project.SoundEffect[0].SoundFile = "rain.wav";
    project.SoundEffect[1].SoundFile = Dir / "s/bird.wav";
    project.SoundEffect[1].SoundOption = 1;
  }

  TTempDir Dir;
  std::string Common;

private:
  std::string FOldData;
  bool FHadData = false;
};

}  // namespace

TEST_F(BuildFixture, SevenFileExampleBuildsAndLoadsBack) {
  TProject project;
  MakeProject(project);
  TMessages messages;
  std::string error;
  // The music and sound volumes differ, 40 and 60, so swapping them anywhere between build and
  // load would show.
  ASSERT_TRUE(BuildScreenSaver(project, Dir / "Sea.scr", true, true, Dir / "m/song.mp3", 40, 60, Dir / "VXScr.dat",
                               &error))
      << error;
  EXPECT_TRUE(messages.Texts.empty());

  std::vector<TBundleEntry> entries;
  ASSERT_TRUE(ReadBundleIndex(Dir / "Sea.scr", entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  // The order is header, project, objects, music, sounds. Objects are named by their index in the
  // project, so obj1, the caption, is absent; sounds have their own count, and the extensions come
  // from the source files.
  EXPECT_EQ(names, (std::vector<std::string>{"ZQHeader.dat", "ZQTemp.zqp", "obj0.png", "obj2.gif", "music.mp3",
                                              "sound0.wav", "sound1.wav"}));
  int64_t P;
  int32_t N;
  ASSERT_TRUE(LocateBundle(Dir / "Sea.scr", P, N));
  EXPECT_EQ(P, 5000 + 13);
  EXPECT_EQ(N, 7);

  TTempDir out;
  std::vector<std::string> paths;
  // Paths are matched to bundle entries by position, so this list must keep the order of the
  // index.
  for (const auto& n : names) paths.push_back(out / n);
  ASSERT_EQ(ExtractBundleFiles(Dir / "Sea.scr", paths), 7);
  TMemIniFile header(out / "ZQHeader.dat");
  // ResCount counts the header itself too: 7, not the 6 files after it.
  EXPECT_EQ(header.ReadInteger("Header", "ResCount", 0), N);
  EXPECT_EQ(header.ReadString("Header", "Sound", ""), "1");
  EXPECT_EQ(header.ReadString("Header", "Music", ""), "1");
  // The header keeps the path the music came from, not its name in the bundle. The loader below
  // answers with the extracted copy instead.
  EXPECT_EQ(header.ReadString("Header", "MusicFile", ""), Dir / "m/song.mp3");
  EXPECT_EQ(header.ReadInteger("Header", "MusicVolume", 0), 40);
  EXPECT_EQ(header.ReadInteger("Header", "SoundVolume", 0), 60);
  EXPECT_EQ(ReadFile(out / "obj0.png"), Bytes("png bytes"));
  EXPECT_EQ(ReadFile(out / "obj2.gif"), Bytes("gif bytes"));
  EXPECT_EQ(ReadFile(out / "music.mp3"), Bytes("mp3 bytes"));
  EXPECT_EQ(ReadFile(out / "sound0.wav"), Bytes("rain bytes"));
  EXPECT_EQ(ReadFile(out / "sound1.wav"), Bytes("bird bytes"));

  // Read back as the player does: every reference points into the run's folder.
  TProject loaded;
  TBundleLoad load;
  LoadBundle(Dir / "Sea.scr", loaded, load, TBundleLoadForm::blWindow, Dir.Path());
  ASSERT_TRUE(load.ProjectLoaded) << load.ProjectError;
  // Copied so that the folder can still be checked once ClearTempFiles has run. It ends in a
  // separator, as the names below are simply added to it.
  const std::string t = load.TempPath;
  EXPECT_EQ(loaded.Title, "Sea");
  EXPECT_EQ(loaded.Image().Width(), 40);
  ASSERT_EQ(loaded.Objects().Count(), 3);
  EXPECT_EQ(ObjectFilename(*loaded.Objects().Objects(0)), t + "obj0.png");
  EXPECT_FALSE(ObjectHasFile(*loaded.Objects().Objects(1)));
  EXPECT_EQ(ObjectFilename(*loaded.Objects().Objects(2)), t + "obj2.gif");
  ASSERT_EQ(loaded.SoundEffectCount(), 2);
  EXPECT_EQ(loaded.SoundEffect[0].SoundFile, t + "sound0.wav");
  EXPECT_EQ(loaded.SoundEffect[1].SoundFile, t + "sound1.wav");
  EXPECT_EQ(loaded.SoundEffect[1].SoundOption, 1);
  EXPECT_TRUE(load.Music);
  EXPECT_EQ(load.MusicFile, t + "music.mp3");
  EXPECT_EQ(load.MusicVol, 40);
  EXPECT_EQ(load.SoundVol, 60);
  // The extracted files have to be read before ClearTempFiles, which removes the whole folder.
  EXPECT_EQ(ReadFile(load.MusicFile), Bytes("mp3 bytes"));
  EXPECT_EQ(ReadFile(loaded.SoundEffect[0].SoundFile), Bytes("rain bytes"));
  ClearTempFiles(load);
  EXPECT_FALSE(Exists(t));
  // The build's own working files are gone too.
  EXPECT_FALSE(Exists(Dir / "ZQHeader.dat"));
}

TEST_F(BuildFixture, WhatIsIncludedFollowsTheSwitches) {
  struct Case {
    const char* name;
    bool sound, music;
    bool breakSound;  // the bird file is missing
    bool ok;
    std::vector<std::string> names;
    std::string message;
  };
  const Case cases[] = {
      {"neither", false, false, false, true, {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png", "obj2.gif"}, ""},
      {"sound missing but not included", false, true, true, true,
       {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png", "obj2.gif", "music.mp3"}, ""},
      {"sound missing and included", true, false, true, false, {}, "Sound effects file '" + Dir / "s/bird.wav" + "' doesn't exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TProject project;
    MakeProject(project);
    // The fixture is set up once for the whole table, so the bird file stays missing for every
    // later case. A case that needs it must come before the first one with breakSound.
    if (c.breakSound) ::unlink((Dir / "s/bird.wav").c_str());
    // Written anew for each case, so a failed build can be told from one that left the previous
    // case's result.
    WriteFile(Dir / "out.exe", Bytes("old target"));
    TMessages messages;
    bool ok = BuildScreenSaver(project, Dir / "out.exe", c.sound, c.music, Dir / "m/song.mp3", 100, 100,
                               Dir / "VXScr.dat");
    ASSERT_EQ(ok, c.ok);
    if (!ok) {
      ASSERT_EQ(messages.Texts.size(), 1u);
      // The message, then every place looked at, then the cancellation.
    EXPECT_EQ(messages.Texts[0].rfind(std::string(c.message) + "; looked at '", 0), 0u) << messages.Texts[0];
    EXPECT_TRUE(messages.Texts[0].ends_with("\r\nBuilding screensaver/executable cancelled.")) << messages.Texts[0];
      EXPECT_EQ(ReadFile(Dir / "out.exe"), Bytes("old target"));
      // The target is still the old text here, so there is no bundle to look into.
      continue;
    }
    std::vector<TBundleEntry> entries;
    ASSERT_TRUE(ReadBundleIndex(Dir / "out.exe", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.Name);
    EXPECT_EQ(names, c.names);
    TTempDir out;
    // The header is the first entry, so one path is enough to fetch it.
    ASSERT_GE(ExtractBundleFiles(Dir / "out.exe", {out / "h"}), 1);
    TMemIniFile header(out / "h");
    EXPECT_EQ(header.ReadString("Header", "Sound", ""), c.sound ? "1" : "0");
    EXPECT_EQ(header.ReadString("Header", "Music", ""), c.music ? "1" : "0");
    // The count follows what was really included: 4 with neither switch, 5 with music alone.
    EXPECT_EQ(header.ReadInteger("Header", "ResCount", 0), static_cast<int32_t>(c.names.size()));
  }
}

TEST_F(BuildFixture, AMissingMusicFileFailsWhileAppendingAndKeepsTheEarlierBuild) {
  TProject project;
  MakeProject(project);
  WriteFile(Dir / "out.exe", Bytes("earlier build"));
  TMessages messages;
  EXPECT_FALSE(BuildScreenSaver(project, Dir / "out.exe", false, true, Dir / "m/none.mp3", 100, 100, Dir / "VXScr.dat"));
  ASSERT_EQ(messages.Texts.size(), 1u);
  // Only the path and the closing line are checked, not the list of places looked at that a
  // missing object or sound brings.
  EXPECT_NE(messages.Texts[0].find(Dir / "m/none.mp3"), std::string::npos) << messages.Texts[0];
  EXPECT_NE(messages.Texts[0].find("\r\nBuilding screensaver/executable cancelled."), std::string::npos);
  EXPECT_EQ(ReadFile(Dir / "out.exe"), Bytes("earlier build"));
}

// `save` and `info` on a built program show the project as stored in it: the copy must not
// refer to the tool's temporary extraction, which is gone when the tool ends.
TEST_F(BuildFixture, SaveFromAProgramKeepsTheStoredFileNames) {
  // The test runs the real command line tool, so it is skipped where none is given.
  if (StudioPath().empty()) GTEST_SKIP() << "LUMI_STUDIO not set";
  TProject project;
  MakeProject(project);
  TMessages messages;
  std::string error;
  ASSERT_TRUE(BuildScreenSaver(project, Dir / "Sea.scr", true, false, "", 100, 100, Dir / "VXScr.dat", &error))
      << error;
  std::string out;
  ASSERT_EQ(lumi::test::Run(Quote(StudioPath()) + " save " + Quote(Dir / "Sea.scr") + " " + Quote(Dir / "copy.zqp"), &out), 0)
      << out;
  TProject copy;
  ASSERT_TRUE(copy.LoadFromFile(Dir / "copy.zqp")) << copy.LastError();
  ASSERT_EQ(copy.Objects().Count(), 3);
  // The build stored this file as obj0.png, but the saved copy must name the source it came from.
  EXPECT_EQ(ObjectFilename(*copy.Objects().Objects(0)), Dir / "obj.png");
  EXPECT_EQ(ObjectFilename(*copy.Objects().Objects(2)), Dir / "anim.gif");
  EXPECT_EQ(copy.SoundEffect[1].SoundFile, Dir / "s/bird.wav");

  ASSERT_EQ(lumi::test::Run(Quote(StudioPath()) + " info --json " + Quote(Dir / "Sea.scr"), &out), 0) << out;
  // "obj.png" is not part of "obj0.png", so the two searches cannot be satisfied by the same name.
  EXPECT_NE(out.find("obj.png"), std::string::npos) << out;
  EXPECT_EQ(out.find("obj0.png"), std::string::npos) << out;
}
