// A scene file is taken wherever a project is: render, build, info, thumbnail and save read
// it as `new` does (its checks, its warnings, and for what packs or writes files, the rule
// on files outside its folder); a file that is neither says what was expected.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "project/uZQProject.h"
#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

using namespace lumi;
using namespace lumi::test;

namespace {

class SceneInput : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (IsSkipped()) return;
    ::mkdir((Dir / "scene").c_str(), 0700);
    WritePng(Dir / "scene/pic.png", 40, 30, 0xFF336699);
    WritePng(Dir / "scene/obj.png", 4, 4, 0xFFFF0000);
    WritePng(Dir / "private.png", 4, 4, 0xFF000000);
    WriteFile(Dir / "player", std::string(2000, 'P'));
    ::chmod((Dir / "player").c_str(), 0755);
  }
  std::string Scene(const std::string& name, const std::string& text) {
    WriteFile(Dir / ("scene/" + name), text);
    return Quote(Dir / ("scene/" + name));
  }
  TTempDir Dir;
};

// The tick has no Windows-1252 form, so `new` warns about it.
const std::string kScene =
    "[Project]\nTitle=Bay \xE2\x9C\x93\nPicture=pic.png\n[Wave0]\nEnabled=1\n"
    "[Obj0]\nObjType=IMG\nFilename=obj.png\n";

TEST_F(SceneInput, EveryCommandThatTakesAProjectTakesASceneFile) {
  for (const std::string name : {"scene.ini", "scene.txt"}) {
    const std::string scene = Scene(name, kScene);
    struct TCase {
      std::string args;
      std::string made;  // a file the command writes, or ""
    };
    const TCase cases[] = {
        {"render " + scene + " --frames 2 --out " + Quote(Dir / "frames"), Dir / "frames/frame_00002.png"},
        {"info " + scene, ""},
        {"thumbnail " + scene + " " + Quote(Dir / "t.png"), Dir / "t.png"},
        {"save " + scene + " " + Quote(Dir / "scene/saved.zqp"), Dir / "scene/saved.zqp"},
        {"build " + scene + " --out " + Quote(Dir / "b.scr") + " --player " + Quote(Dir / "player"), Dir / "b.scr"},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(name + ": " + c.args);
      std::string out;
      EXPECT_EQ(Studio(c.args, &out), 0) << out;
      EXPECT_EQ(out.find("Incorrect Project File!"), std::string::npos) << out;
      // new's warnings come along, naming the scene and the key.
      EXPECT_NE(out.find("[Project] Title: 1 character that Windows-1252 cannot hold"), std::string::npos) << out;
      if (!c.made.empty()) {
        EXPECT_TRUE(Exists(c.made)) << out;
      }
    }
    TProject saved;
    ASSERT_TRUE(saved.LoadFromFile(Dir / "scene/saved.zqp")) << saved.LastError();
    EXPECT_EQ(saved.Title, "Bay ?");
    EXPECT_EQ(saved.Objects().Count(), 1);
  }
}

TEST_F(SceneInput, SceneMistakesAndTheOutsideRuleAreNewsOwn) {
  std::string out;
  // A mistake is named as new names it.
  EXPECT_EQ(Studio("info " + Scene("scene.ini", "[Project]\nPicture=pic.png\n[Wave0]\nAmp=4o\n"), &out), 1);
  EXPECT_NE(out.find("[Wave0] Amp"), std::string::npos) << out;

  // A file outside the scene's folder: what only shows it takes it, what packs or writes
  // it refuses it unless told.
  const std::string scene =
      Scene("scene.ini", "[Project]\nPicture=pic.png\n[Obj0]\nObjType=IMG\nFilename=../private.png\n");
  EXPECT_EQ(Studio("render " + scene + " --frames 1 --out " + Quote(Dir / "frames"), &out), 0) << out;
  const std::string build = "build " + scene + " --out " + Quote(Dir / "b.scr") + " --player " + Quote(Dir / "player");
  EXPECT_EQ(Studio(build, &out), 1) << out;
  EXPECT_NE(out.find("[Obj0] Filename"), std::string::npos) << out;
  EXPECT_NE(out.find("--allow-outside"), std::string::npos) << out;
  EXPECT_FALSE(Exists(Dir / "b.scr"));
  EXPECT_EQ(Studio(build + " --allow-outside", &out), 0) << out;
  EXPECT_EQ(Studio("save " + scene + " " + Quote(Dir / "s.zqp"), &out), 1) << out;
  EXPECT_FALSE(Exists(Dir / "s.zqp"));
  EXPECT_EQ(Studio("save " + scene + " " + Quote(Dir / "s.zqp") + " --allow-outside", &out), 0) << out;
}

// info shows a caption's text as its lines read, beside the encoded key it is stored in.
TEST_F(SceneInput, InfoShowsACaptionsTextAsText) {
  std::string out;
  ASSERT_EQ(Studio("info " + Scene("scene.ini", "[Project]\nPicture=pic.png\n[Obj0]\nObjType=TXT\nLine0=Moonlit\n"
                                                "Line1=B\xC3\xA4y\n"),
                   &out),
            0)
      << out;
  EXPECT_NE(out.find("caption text: \"Moonlit\" / \"B\xC3\xA4y\""), std::string::npos) << out;
}

TEST_F(SceneInput, AFileThatIsNeitherSaysWhatWasExpected) {
  WriteFile(Dir / "notes.txt", "shopping: bread, milk\n");
  WriteFile(Dir / "image.zqp", std::string("\x89PNG\r\n\x1a\n and more"));
  for (const std::string file : {"notes.txt", "image.zqp"}) {
    for (const std::string command : {"info ", "render "}) {
      SCOPED_TRACE(command + file);
      std::string out;
      const std::string extra = command == "render " ? " --frames 1 --out " + Quote(Dir / "f") : "";
      EXPECT_EQ(Studio(command + Quote(Dir / file) + extra, &out), 1) << out;
      EXPECT_NE(out.find("Incorrect Project File!"), std::string::npos) << out;
      EXPECT_NE(out.find("scene file (.ini)"), std::string::npos) << out;
      EXPECT_NE(out.find("lumivale-studio new SCENE.ini --out PROJECT.zqp"), std::string::npos) << out;
    }
  }
}

}  // namespace
