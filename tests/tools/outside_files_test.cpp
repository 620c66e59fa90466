// What a scene or project may pack into a screensaver: files in its own folder tree only,
// unless --allow-outside is given; and no file whose stored name the player would refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Checks, by running the studio tool, which files a scene or project may bring into a screensaver.
// The fixture puts files that may be packed in a scene folder and private ones beside it. New
// writes a scene and turns it into a project, and Build packs that same project, so a test calls
// New before Build. Both return the tool's exit code, 0 for accepted and 1 for refused, and hand
// its messages back through `out`.
class OutsideFiles : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked for again
    // here.
    if (IsSkipped()) return;
    ::mkdir((Dir / "scene").c_str(), 0700);
    WritePng(Dir / "scene/pic.png", 40, 30, 0xFF336699);
    WritePng(Dir / "scene/obj.png", 4, 4, 0xFFFF0000);
    WriteFile(Dir / "scene/bird.wav", Bytes("RIFF"));
    // Private files of the user's, outside the scene's folder.
    WritePng(Dir / "private.png", 40, 30, 0xFF000000);
    WriteFile(Dir / "private.wav", Bytes("RIFF"));
    WriteFile(Dir / "player", std::string(2000, 'P'));
    ::chmod((Dir / "player").c_str(), 0755);
  }
  // Each call overwrites scene.ini. `extra` is appended as it stands, so it must begin with a
  // space.
  int New(const std::string& scene, const std::string& extra, std::string* out) {
    WriteFile(Dir / "scene/scene.ini", scene);
    return Studio("new " + Quote(Dir / "scene/scene.ini") + " --out " + Quote(Dir / "scene/p.zqp") + extra, out);
  }
  // --sound is passed so that the scene's sound file is judged along with its pictures.
  int Build(const std::string& extra, std::string* out) {
    return Studio("build " + Quote(Dir / "scene/p.zqp") + " --out " + Quote(Dir / "p.scr") + " --sound --player " +
                      Quote(Dir / "player") + extra,
                  out);
  }
  TTempDir Dir;
};

// Ends inside the [Project] section: a key appended directly, such as Mask=, belongs to [Project],
// while anything else must open its own section first.
const std::string kPic = "[Project]\nPicture=pic.png\n";

TEST_F(OutsideFiles, NewRefusesEveryFileOutsideTheScenesFolder) {
  // The link's own path lies inside the folder and only its target is outside, so comparing names
  // alone would let it through.
  ASSERT_EQ(::symlink((Dir / "private.png").c_str(), (Dir / "scene/inside-link.png").c_str()), 0);
  struct TCase {
    const char* what;
    std::string scene;
    const char* where;
    // The file as the scene spells it, for example ../private.png, which the message must contain.
    std::string file;
  };
  const TCase cases[] = {
      {"picture, absolute", "[Project]\nPicture=" + Dir / "private.png" + "\n", "[Project] Picture",
       Dir / "private.png"},
      {"mask, climbing out", kPic + "Mask=../private.png\n", "[Project] Mask", "../private.png"},
      {"sound", kPic + "[Sound0]\nSoundFile=../private.wav\n", "[Sound0] SoundFile", "../private.wav"},
      {"object", kPic + "[Obj0]\nObjType=IMG\nFilename=" + Dir / "private.png" + "\n", "[Obj0] Filename",
       Dir / "private.png"},
      {"a link inside pointing out", kPic + "[Obj0]\nObjType=IMG\nFilename=inside-link.png\n", "[Obj0] Filename",
       "inside-link.png"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(New(c.scene, "", &out), 1) << out;
    EXPECT_NE(out.find(c.where), std::string::npos) << out;
    EXPECT_NE(out.find(c.file), std::string::npos) << out;
    EXPECT_NE(out.find("--allow-outside"), std::string::npos) << out;
    // Holds for the later cases only because each round ends by deleting the project its permitted
    // run made.
    EXPECT_FALSE(Exists(Dir / "scene/p.zqp"));
    // The same scene passes with the option, so the file's place was the only objection.
    EXPECT_EQ(New(c.scene, " --allow-outside", &out), 0) << out;
    ::unlink((Dir / "scene/p.zqp").c_str());
  }
  std::string out;
  // Files inside the folder need no option, even when spelled with a leading ./ as here.
  EXPECT_EQ(New(kPic + "[Sound0]\nSoundFile=bird.wav\n[Obj0]\nObjType=IMG\nFilename=./obj.png\n", "", &out), 0) << out;
}

TEST_F(OutsideFiles, BuildRefusesAProjectsStoredPathsOutsideItsFolder) {
  std::string out;
  // The option lets new store outside paths, which gives build one object inside the folder and an
  // object and a sound outside it.
  ASSERT_EQ(New(kPic + "[Sound0]\nSoundFile=" + Dir / "private.wav" + "\n[Obj0]\nObjType=IMG\nFilename=obj.png\n" +
                    "[Obj1]\nObjType=IMG\nFilename=" + Dir / "private.png" + "\n",
                " --allow-outside", &out),
            0)
      << out;
  EXPECT_EQ(Build("", &out), 1) << out;
  EXPECT_NE(out.find("[Obj1] Filename: file '" + Dir / "private.png"), std::string::npos) << out;
  // Both outside files are reported in one run, so the check does not stop at the first.
  EXPECT_NE(out.find("[Sound0] SoundFile: file '" + Dir / "private.wav"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Obj0]"), std::string::npos) << out;
  EXPECT_FALSE(Exists(Dir / "p.scr"));
  // The permission given to new is not carried over by the project; build needs its own.
  EXPECT_EQ(Build(" --allow-outside", &out), 0) << out;
  EXPECT_TRUE(Exists(Dir / "p.scr"));
}

// A project written away from its scene: new says at once that build will need
// --allow-outside, and build's refusal says why; the scene file itself builds as it is.
TEST_F(OutsideFiles, NewWarnsWhenTheProjectLeavesTheScenesFolder) {
  const std::string scene = kPic + "[Obj0]\nObjType=IMG\nFilename=obj.png\n";
  // Written directly because New always puts the project in the scene's folder.
  WriteFile(Dir / "scene/scene.ini", scene);
  ::mkdir((Dir / "out").c_str(), 0700);
  std::string out;
  ASSERT_EQ(Studio("new " + Quote(Dir / "scene/scene.ini") + " --out " + Quote(Dir / "out/bay.zqp"), &out), 0) << out;
  EXPECT_NE(out.find("warning: " + Dir / "out/bay.zqp"), std::string::npos) << out;
  EXPECT_NE(out.find("'build " + Dir / "out/bay.zqp" + "' will need --allow-outside"), std::string::npos) << out;

  const std::string build = "build " + Quote(Dir / "out/bay.zqp") + " --out " + Quote(Dir / "p.scr") + " --player " +
                            Quote(Dir / "player");
  // The pictures stayed in scene/, which is outside the project's folder out/.
  EXPECT_EQ(Studio(build, &out), 1) << out;
  EXPECT_NE(out.find("as 'new' warned"), std::string::npos) << out;
  EXPECT_EQ(Studio(build + " --allow-outside", &out), 0) << out;
  EXPECT_EQ(Studio("build " + Quote(Dir / "scene/scene.ini") + " --out " + Quote(Dir / "q.scr") + " --player " +
                       Quote(Dir / "player"),
                   &out),
            0)
      << out;

  // Written into the scene's folder (or below it), the project needs nothing and new is quiet.
  EXPECT_EQ(New(scene, "", &out), 0) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
}

// A name the player refuses when it unpacks the bundle is refused by the build already.
TEST_F(OutsideFiles, BuildRefusesANameThePlayerWouldRefuse) {
  // \033 is the escape byte; an octal escape takes at most three digits, so the n after it stays a
  // letter.
  WritePng(Dir / "scene/pic.p\033ng", 4, 4, 0xFF00FF00);
  std::string out;
  // new accepts the name, so the refusal below is build's own.
  ASSERT_EQ(New(kPic + "[Obj0]\nObjType=IMG\nFilename=pic.p\033ng\n", "", &out), 0) << out;
  EXPECT_EQ(Build("", &out), 1) << out;
  EXPECT_NE(out.find("control character"), std::string::npos) << out;
  EXPECT_EQ(out.find('\033'), std::string::npos) << "the name reaches the terminal escaped";
  EXPECT_FALSE(Exists(Dir / "p.scr"));
}

}  // namespace
