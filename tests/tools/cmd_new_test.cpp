// lumivale-studio new (a project from a scene description) and the whole road from a scene
// to a built program and back: new, build, extract, info, render.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "codecs/uPictureLoader.h"
#include "core/uBitmap32.h"
#include "objects/uImgObject.h"
#include "objects/uTextObject.h"
#include "project/uZQProject.h"
#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Feeds scene descriptions to the tool's `new` command and follows the resulting project through
// build, extract, info and render. SetUp lays out small pictures, a mask and a sound file in a
// temporary folder; Scene writes a text beside them as scene.ini, so the relative names in it
// point at those files. Tests then load p.zqp back with TProject, or search the tool's output for
// fragments of its messages. Scene reuses one file name, so a second call replaces the first scene
// and its command must have run by then.
class SceneTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    // A skip in the base SetUp returns from that function only, so this one has to stop by itself.
    if (IsSkipped()) return;
    ::mkdir((Dir / "s").c_str(), 0700);
    WritePng(Dir / "pic.png", 40, 30, 0xFF336699);
    // Left half blue (water area 1), a green column (area 5), the rest white (dry).
    TBitmap32 mask(40, 30);
    // Of the 40 columns, 0 to 19 are blue, column 30 is green and the rest white. Tests rely on
    // these places when they look at single pixels of the stored mask.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) mask.SetPixel(x, y, x < 20 ? 0xFF0000FF : x == 30 ? 0xFF00FF00 : 0xFFFFFFFF);
    WritePng(Dir / "mask.png", mask);
    // Half as wide as pic.png, for the case that refuses a mask of another size.
    WritePng(Dir / "small.png", 20, 30, 0xFF0000FF);
    WritePng(Dir / "obj.png", 4, 4, 0xFFFF0000);
    // Four bytes stand in for a sound; extract later reports this length as "sound0.wav 4".
    WriteFile(Dir / "s/bird.wav", Bytes("RIFF"));
  }
  std::string Scene(const std::string& text) {
    WriteFile(Dir / "scene.ini", text);
    // Already quoted, so the result can go straight into a command line.
    return Quote(Dir / "scene.ini");
  }
  TTempDir Dir;
};

// Uses each kind of section once and leaves gaps on purpose: [Wave1] is absent, so its presets
// must show, and the objects are numbered 0 and 3. The text is UTF-8, while the project stores
// Windows-1252.
const char* kGoodScene =
    "[Project]\n"
    "Title=Caf\xC3\xA9 by the sea\n"
    "Description=Waves\n"
    "Picture=pic.png\n"
    "Mask=mask.png\n"
    "[Wave0]\nAmp=9\nEnabled=1\nMirror=1\n"
    "[Wave4]\nEnabled=1\n"
    "[Weather]\nWeatherType=1\nParam1=5\n"
    "[Sound0]\nSoundFile=s/bird.wav\nSoundOption=1\nMinDelay=2\nMaxDelay=5\n"
    "[Obj0]\nObjType=IMG\nFilename=obj.png\nMotion=2\n"
    "[Obj3]\nObjType=TXT\nLine0=Hello\nLine1=W\xC3\xB6rld\nFontSize=30\n";

}  // namespace

TEST_F(SceneTest, NewMakesTheProjectTheSceneDescribes) {
  std::string out;
  ASSERT_EQ(Studio("new " + Scene(kGoodScene) + " --out " + Quote(Dir / "p.zqp"), &out), 0) << out;
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(Dir / "p.zqp")) << p.LastError();
  // The two UTF-8 bytes C3 A9 of the scene have become the single Windows-1252 byte E9.
  EXPECT_EQ(p.Title, "Caf\xE9 by the sea");
  EXPECT_EQ(p.Description, "Waves");
  EXPECT_EQ(p.Image().Width(), 40);
  ASSERT_EQ(p.Mask().Width(), 40);
  // Stored mask pixels have lost their alpha byte: FF0000FF in the picture is 000000FF here.
  EXPECT_EQ(p.Mask().Pixel(0, 0), 0x000000FFu);
  EXPECT_EQ(p.Mask().Pixel(30, 5), 0x0000FF00u);
  // Column 25 was white in the picture; dry land is stored as 0.
  EXPECT_EQ(p.Mask().Pixel(25, 5), 0u);
  EXPECT_EQ(p.WaveParam(0).Amp(), 9);
  EXPECT_TRUE(p.WaveParam(0).Enabled());
  EXPECT_TRUE(p.WaveParam(0).Mirror());
  // [Wave0] sets Amp, Enabled and Mirror only, so the other values must come from the presets
  // rather than be zero.
  EXPECT_EQ(p.WaveParam(0).Freq(), 17);  // preset
  EXPECT_EQ(p.WaveParam(1).Amp(), 6);    // preset
  EXPECT_FALSE(p.WaveParam(1).Enabled());
  EXPECT_TRUE(p.WaveParam(4).Enabled());
  EXPECT_EQ(p.Weather().WeatherType(), 1);
  EXPECT_EQ(p.Weather().Param1(), 5);
  ASSERT_EQ(p.SoundEffectCount(), 1);
  // The scene says s/bird.wav; the project holds the full path, taken from the scene's folder.
  EXPECT_EQ(p.SoundEffect[0].SoundFile, Dir / "s/bird.wav");
  EXPECT_EQ(p.SoundEffect[0].SoundOption, 1);
  EXPECT_EQ(p.SoundEffect[0].MaxDelay, 5);
  // [Obj0] and [Obj3] become objects 0 and 1: the gap in the numbers closes and their order stays.
  ASSERT_EQ(p.Objects().Count(), 2);
  auto* img = dynamic_cast<TImgObject*>(p.Objects().Objects(0));
  // dynamic_cast gives null for an object of another kind, so the assertion checks the type before
  // the pointer is used.
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Filename(), Dir / "obj.png");
  auto* txt = dynamic_cast<TTextObject*>(p.Objects().Objects(1));
  ASSERT_NE(txt, nullptr);
  // W, C3 B6, "rld" in the scene is W, F6, "rld" in the object, with one list entry for each LineN
  // key.
  EXPECT_EQ(txt->Text(), (std::vector<std::string>{"Hello", "W\xF6rld"}));
  EXPECT_EQ(txt->FontSize(), 30);
}

TEST_F(SceneTest, MistakesNameTheSectionTheKeyAndTheReason) {
  struct Case {
    const char* name;
    std::string scene;
    std::string message;
  };
  const std::string pic = "[Project]\nPicture=pic.png\n";
  // Each scene holds one mistake, and the message is the fragment that must name it. Most start
  // from `pic`, a scene that is valid by itself, so that the added line alone causes the refusal.
  // FontSize shows that keys are checked against the object's kind: it belongs to TXT and is
  // unknown in an IMG section.
  const Case cases[] = {
      {"no project section", "[Wave0]\nAmp=1\n", "[Project]"},
      {"picture missing", "[Project]\nTitle=x\n", "[Project] Picture: is missing"},
      {"picture file missing", "[Project]\nPicture=nope.png\n", "[Project] Picture: file"},
      {"unknown key", pic + "Colour=1\n", "[Project] Colour: unknown key"},
      {"mask of another size", pic + "Mask=small.png\n", "[Project] Mask: is 20x30 but the picture is 40x30"},
      {"unknown section", pic + "[Wave8]\nAmp=1\n", "[Wave8]: unknown section"},
      {"bad integer", pic + "[Wave2]\nAmp=big\n", "[Wave2] Amp: 'big' is not an integer"},
      {"unknown wave key", pic + "[Wave2]\nAmplitude=3\n", "[Wave2] Amplitude: unknown key"},
      {"sound file missing", pic + "[Sound1]\nSoundFile=none.wav\n", "[Sound1] SoundFile: file"},
      {"object kind", pic + "[Obj0]\nObjType=PNG\n", "[Obj0] ObjType: must be IMG, GIF or TXT"},
      {"object file missing", pic + "[Obj0]\nObjType=GIF\nFilename=a.gif\n", "[Obj0] Filename: file"},
      {"object key of another kind", pic + "[Obj0]\nObjType=IMG\nFilename=obj.png\nFontSize=3\n",
       "[Obj0] FontSize: unknown key"},
      {"object integer", pic + "[Obj0]\nObjType=TXT\nMotion=fast\n", "[Obj0] Motion: 'fast' is not an integer"},
      {"object above 100", pic + "[Obj101]\nObjType=TXT\n", "[Obj101]: unknown section"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(Studio("new " + Scene(c.scene) + " --out " + Quote(Dir / "p.zqp"), &out), 1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find("scene.ini"), std::string::npos) << out;
    // A refused scene leaves no project behind, not even a partial one. The cases share this path,
    // so a file left by one would also fail those after it.
    EXPECT_FALSE(Exists(Dir / "p.zqp"));
  }
}

TEST_F(SceneTest, ABuiltProgramReadsBackThroughTheTool) {
  std::string out;
  ASSERT_EQ(Studio("new " + Scene(kGoodScene) + " --out " + Quote(Dir / "p.zqp"), &out), 0) << out;
  // Filler again in place of a real player: the result is taken apart and rendered by the tool,
  // never started.
  WriteFile(Dir / "VXScr.dat", Bytes(4000, 0x90));
  ASSERT_EQ(Studio("build " + Quote(Dir / "p.zqp") + " --out " + Quote(Dir / "Sea.scr") + " --sound --player " +
                       Quote(Dir / "VXScr.dat"),
                   &out),
            0)
      << out;
  ASSERT_EQ(Studio("extract " + Quote(Dir / "Sea.scr") + " --out " + Quote(Dir / "x"), &out), 0) << out;
  EXPECT_NE(out.find("ZQTemp.zqp "), std::string::npos);
  EXPECT_NE(out.find("obj0.png "), std::string::npos);
  EXPECT_NE(out.find("sound0.wav 4\n"), std::string::npos);
  // The packed picture comes back byte for byte, not decoded and encoded again.
  EXPECT_EQ(ReadFile(Dir / "x/obj0.png"), ReadFile(Dir / "obj.png"));

  ASSERT_EQ(Studio("info --json " + Quote(Dir / "Sea.scr"), &out), 0) << out;
  EXPECT_NE(out.find("Caf\xC3\xA9 by the sea"), std::string::npos) << out;
  // The program plays what the project plays: the same frames, pictures taken from the
  // extracted copies.
  ASSERT_EQ(Studio("render " + Quote(Dir / "Sea.scr") + " --frames 3 --out " + Quote(Dir / "f1"), &out), 0) << out;
  ASSERT_EQ(Studio("render " + Quote(Dir / "p.zqp") + " --frames 3 --out " + Quote(Dir / "f2"), &out), 0) << out;
  // With --frames 3 there is a frame_00003.png as well as a frame_00000.png, so numbering starts
  // at 0 and these two are the first and the last.
  for (const char* f : {"frame_00000.png", "frame_00003.png"}) {
    SCOPED_TRACE(f);
    Bytes a = ReadFile(Dir / "f1/" + f);
    // Without this check two empty reads would compare equal and the test would pass with no
    // frames at all.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadFile(Dir / "f2/" + f));
  }
  // A failed build names the missing file and leaves the target alone.
  ::unlink((Dir / "s/bird.wav").c_str());
  // Known content replaces the good build, so that any write by the failing one would show.
  WriteFile(Dir / "Sea.scr", Bytes("old"));
  EXPECT_EQ(Studio("build " + Quote(Dir / "p.zqp") + " --out " + Quote(Dir / "Sea.scr") + " --sound --player " +
                       Quote(Dir / "VXScr.dat"),
                   &out),
            1);
  EXPECT_NE(out.find("Sound effects file '" + Dir / "s/bird.wav" + "' doesn't exist"), std::string::npos) << out;
  EXPECT_NE(out.find("Building screensaver/executable cancelled."), std::string::npos) << out;
  EXPECT_EQ(ReadFile(Dir / "Sea.scr"), Bytes("old"));
}

// A scene given by a relative path: the project stores absolute paths, so a build started
// from any other folder still finds every file.
TEST_F(SceneTest, RelativeSceneStoresAbsolutePaths) {
  ::mkdir((Dir / "scenes").c_str(), 0700);
  ::mkdir((Dir / "elsewhere").c_str(), 0700);
  WritePng(Dir / "scenes/lake.png", 8, 6, 0xFF204060);
  WritePng(Dir / "scenes/fish.png", 2, 2, 0xFFFF8000);
  WriteFile(Dir / "scenes/drop.wav", Bytes("RIFF"));
  // Written directly rather than with Scene, because this scene must lie in a subfolder with its
  // files beside it.
  WriteFile(Dir / "scenes/lake.ini",
            "[Project]\nPicture=lake.png\n"
            "[Sound0]\nSoundFile=drop.wav\n"
            "[Obj0]\nObjType=IMG\nFilename=fish.png\n");
  std::string out;
  // Run takes a whole shell line, which allows the cd; the scene path is then relative to the
  // current folder, and the names inside it to the scene.
  ASSERT_EQ(lumi::test::Run("cd " + Quote(Dir.Path()) + " && " + Quote(StudioPath()) +
                                " new scenes/lake.ini --out lake.zqp",
                            &out),
            0)
      << out;
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(Dir / "lake.zqp")) << p.LastError();
  ASSERT_EQ(p.Objects().Count(), 1);
  auto* img = dynamic_cast<TImgObject*>(p.Objects().Objects(0));
  ASSERT_NE(img, nullptr);
  // The path must contain scenes/: names are resolved from the scene's folder, not from the one
  // the command was started in.
  EXPECT_EQ(img->Filename(), Dir / "scenes/fish.png");
  EXPECT_EQ(p.SoundEffect[0].SoundFile, Dir / "scenes/drop.wav");

  WriteFile(Dir / "VXScr.dat", Bytes(100, 0x90));
  // Started from a folder that holds none of the files. A relative path left in the project would
  // be looked for here and the build would fail.
  EXPECT_EQ(lumi::test::Run("cd " + Quote(Dir / "elsewhere") + " && " + Quote(StudioPath()) + " build " +
                                Quote(Dir / "lake.zqp") + " --out Lake.scr --sound --player " +
                                Quote(Dir / "VXScr.dat"),
                            &out),
            0)
      << out;
}

// Scenes that `new` still turns into projects, each with the warning a person needs.
TEST_F(SceneTest, NewWarnsAndStillWrites) {
  // A mask whose water edge was painted with a soft brush: 30 in-between blues, a white
  // and a black column of plain land.
  TBitmap32 soft(40, 30);
  // Column 19 alone has the in-between blue, and 1 column x 30 rows gives the 30 pixels of the
  // warning. Black counts as plain land just as white does, or the ten black columns would add
  // 300.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      soft.SetPixel(x, y, x < 19 ? 0xFF0000FF : x == 19 ? 0xFF4040C0 : x < 30 ? 0xFFFFFFFF : 0xFF000000);
  WritePng(Dir / "soft.png", soft);
  struct Case {
    const char* name;
    std::string scene;
    std::vector<std::string> warnings;  // each must appear on the output
  };
  const std::string pic = "[Project]\nPicture=pic.png\n";
  // Counts are in characters, not bytes: the title's two symbols take three bytes each and still
  // count as 2. The accented letter in the caption exists in Windows-1252, so only the symbol
  // after it counts. In the wave case Amp=3 is in range, and only the other two keys are expected
  // in warnings.
  const Case cases[] = {
      {"stray mask pixels", pic + "Mask=soft.png\n",
       {"[Project] Mask: 30 pixels are neither one of the six mask colours nor plain land", "anti-aliased"}},
      {"title beyond Windows-1252", "[Project]\nPicture=pic.png\nTitle=Lake \xE2\x9B\xB5 \xE6\xB9\x96\n",
       {"[Project] Title: 2 characters that Windows-1252 cannot hold became \"?\""}},
      {"caption line beyond Windows-1252", pic + "[Obj0]\nObjType=TXT\nLine0=Caf\xC3\xA9 \xE2\x98\x95\n",
       {"[Obj0] Line0: 1 character that Windows-1252 cannot hold"}},
      {"wave values out of range", pic + "[Wave2]\nDirection=7\nRemainder=0\nAmp=3\n",
       {"[Wave2] Direction: 7 is outside 0..5", "[Wave2] Remainder: 0 is outside 1..360"}},
      {"weather values out of range", pic + "[Weather]\nWeatherType=2\nParam2=25\nParam3=200\nParam5=12\n",
       {"[Weather] Param2: 25 is outside 0..20", "[Weather] Param3: 200 is outside 0..180",
        "[Weather] Param5: 12 is outside 0..10"}},
      {"snow flake size", pic + "[Weather]\nWeatherType=1\nParam3=12\n", {"[Weather] Param3: 12 is outside 0..8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((Dir / "p.zqp").c_str());
    std::string out;
    // Status 0 is the point: these findings are warnings, unlike the mistakes above that end with
    // 1.
    EXPECT_EQ(Studio("new " + Scene(c.scene) + " --out " + Quote(Dir / "p.zqp"), &out), 0) << out;
    for (const auto& w : c.warnings) EXPECT_NE(out.find(w), std::string::npos) << out;
    EXPECT_NE(out.find("warning: " + Dir / "scene.ini"), std::string::npos) << out;
    // This proves something only because the project of the previous case was removed at the top
    // of the loop.
    EXPECT_TRUE(Exists(Dir / "p.zqp"));
  }
  // The good scene, in range and in Windows-1252, warns about nothing; typed "?" are no loss.
  std::string out;
  ASSERT_EQ(Studio("new " + Scene(std::string(kGoodScene) + "[Obj4]\nObjType=TXT\nLine0=Why?\n") + " --out " +
                       Quote(Dir / "p.zqp"),
                   &out),
            0);
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(Dir / "p.zqp"));
}

TEST_F(SceneTest, WarnedTextAndMaskAreStoredAsTheyPlay) {
  std::string out;
  ASSERT_EQ(Studio("new " + Scene("[Project]\nPicture=pic.png\nTitle=Lake \xE2\x9B\xB5\n") + " --out " +
                       Quote(Dir / "p.zqp"),
                   &out),
            0);
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(Dir / "p.zqp"));
  // One character of three bytes turns into one question mark, not three.
  EXPECT_EQ(p.Title, "Lake ?");
}

TEST_F(SceneTest, HelpExplainsMaskWavesWeatherAndObjects) {
  std::string out;
  ASSERT_EQ(Studio("new --help", &out), 0);
  // Fragments rather than the whole help, so its wording can change as long as these facts stay.
  // The colours are written as RRGGBB.
  for (const char* s : {"blue 0000FF -> [Wave0]", "cyan 00FFFF -> [Wave5]", "Remainder 1..360 (preset 360)",
                        "Direction 0..5 (preset 1)", "WeatherType 0..2", "0 none, 1 snow, 2 rain",
                        "rain: fall angle", "MotionSpeed", "FontSize", "data/examples/scene.ini", "anti-aliased"}) {
    SCOPED_TRACE(s);
    EXPECT_NE(out.find(s), std::string::npos);
  }
}

// Rain left at the presets draws nothing: each key that keeps it unseen is named. The
// values the help and the example give show rain, and the help lists Param3 once.
// The help spells keys as people type them; a key typed so is read into the stored one.
TEST_F(SceneTest, ObjectKeysAreSpelledAsTyped) {
  std::string help;
  ASSERT_EQ(Studio("new --help", &help), 0);
  EXPECT_NE(help.find("DisplayDurationCycle"), std::string::npos) << help;
  EXPECT_EQ(help.find("DIsplayDurationCycle"), std::string::npos) << help;
  // The last two pieces are adjacent literals that join into longer strings: "AppearEffect,
  // DisappearEffect 0..1" is a single search text, not two.
  for (const char* range : {"Motion 0..9", "DisplayDurationType 0..2", "AppearEffect, "
                            "DisappearEffect 0..1", "Opacity 0..10"})
    EXPECT_NE(help.find(range), std::string::npos) << range;
  std::string out;
  ASSERT_EQ(Studio("new " + Scene("[Project]\nPicture=pic.png\n[Obj0]\nObjType=IMG\nFilename=obj.png\n"
                                  "DisplayDurationCycle=7\n") +
                       " --out " + Quote(Dir / "p.zqp"),
                   &out),
            0)
      << out;
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(Dir / "p.zqp")) << p.LastError();
  ASSERT_EQ(p.Objects().Count(), 1);
  // The value 7 arrives only if the typed spelling was matched to the stored key; an unknown key
  // would have ended the command with 1.
  EXPECT_EQ(p.Objects().Objects(0)->DisplayDurationCycle(), 7);
}

TEST_F(SceneTest, WeatherThatDrawsNothingIsNamed) {
  const std::string pic = "[Project]\nPicture=pic.png\n";
  // `named` lists keys that must be warned about, `quiet` keys that must not be. The quiet ones
  // end at the colon and so match a warning with any value, while the named ones include the 0
  // that causes it.
  struct TCase {
    const char* name;
    std::string weather;
    std::vector<std::string> named, quiet;
  };
  // Which keys matter depends on the weather type: Param2 and Param4 at 0 hide rain, but snow must
  // not mention them. With type 0 there is nothing to draw, so a zero is no reason to warn.
  const TCase cases[] = {
      {"rain at the presets", "WeatherType=2\n", {"Param1: 0", "Param2: 0", "Param3: 0", "Param4: 0"}, {}},
      {"rain without streaks", "WeatherType=2\nParam1=300\nParam2=10\nParam3=90\n", {"Param4: 0"},
       {"Param1:", "Param2:", "Param3:"}},
      {"snow without flakes", "WeatherType=1\nParam3=4\n", {"Param1: 0"}, {"Param2:", "Param4:"}},
      {"no weather", "WeatherType=0\n", {}, {"Param1:", "Param4:"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ASSERT_EQ(Studio("new " + Scene(pic + "[Weather]\n" + c.weather) + " --out " + Quote(Dir / "p.zqp"), &out), 0);
    for (const std::string& key : c.named) EXPECT_NE(out.find("[Weather] " + key), std::string::npos) << out;
    for (const std::string& key : c.quiet) EXPECT_EQ(out.find("[Weather] " + key), std::string::npos) << out;
  }

  std::string help;
  ASSERT_EQ(Studio("new --help", &help), 0);
  // Takes the sample line out of the help itself, so the advice printed there is tested and cannot
  // drift from what the command accepts.
  const size_t at = help.find("WeatherType=2 Param1=");
  ASSERT_NE(at, std::string::npos) << help;
  // Cuts from the match to the end of its line. The loop below turns spaces into line feeds, so
  // "WeatherType=2 Param1=..." becomes one key on each line, as a scene needs.
  std::string visible = help.substr(at, help.find('\n', at) - at), scene = pic + "[Weather]\n";
  for (char& ch : visible)
    if (ch == ' ') ch = '\n';
  std::string out;
  ASSERT_EQ(Studio("new " + Scene(scene + visible + "\n") + " --out " + Quote(Dir / "p.zqp"), &out), 0);
  // No warning at all: the advised values are in range and also draw something.
  EXPECT_EQ(out.find("warning"), std::string::npos) << visible << "\n" << out;
  // Counts the lines that introduce Param3. Moving on by i + 1 after each hit finds the next one
  // and ends the loop when none is left.
  size_t param3 = 0;
  for (size_t i = help.find("    Param3 "); i != std::string::npos; i = help.find("    Param3 ", i + 1)) ++param3;
  EXPECT_EQ(param3, 1u) << help;
  EXPECT_NE(help.find("snow: largest flake size"), std::string::npos);
  EXPECT_NE(help.find("rain: fall angle"), std::string::npos);
}

// The example scene shipped with the sources turns into a project, builds and plays.
TEST_F(SceneTest, TheExampleSceneMakesAProjectThatBuildsAndRenders) {
  // LUMI_SOURCE_DIR comes from the build, so the shipped file is tested and not a copy that could
  // grow stale.
  const std::string scene = std::string(LUMI_SOURCE_DIR) + "/data/examples/scene.ini";
  std::string out;
  ASSERT_EQ(Studio("new " + Quote(scene) + " --out " + Quote(Dir / "bay.zqp"), &out), 0) << out;
  // Nothing to say about the scene; only that the project lies away from its files.
  EXPECT_EQ(out.find("warning: " + scene), std::string::npos) << out;
  // The project goes to the temporary folder while its pictures stay in the source tree, which is
  // the situation this notice is for.
  EXPECT_NE(out.find("will need --allow-outside"), std::string::npos) << out;
  TProject p;
  ASSERT_TRUE(p.LoadFromFile(Dir / "bay.zqp")) << p.LastError();
  EXPECT_EQ(p.Title, "Moonlit bay");
  EXPECT_GT(p.Objects().Count(), 0);
  EXPECT_GT(p.Weather().WeatherType(), 0);
  EXPECT_EQ(p.SoundEffectCount(), 1);
  // Paths stored are absolute: the project builds from any folder. It lies apart from the
  // example's pictures and sound, which the build then takes in only when told to.
  WriteFile(Dir / "VXScr.dat", Bytes(64, 0x90));
  // Starting from / shows that nothing depends on the current folder. Without --allow-outside the
  // build would not take in files that lie apart from the project.
  ASSERT_EQ(test::Run("cd / && " + Quote(StudioPath()) + " build " + Quote(Dir / "bay.zqp") + " --out " +
                    Quote(Dir / "Bay.scr") + " --sound --allow-outside --player " + Quote(Dir / "VXScr.dat"),
                &out),
            0)
      << out;
  ASSERT_EQ(Studio("render " + Quote(Dir / "Bay.scr") + " --frames 2 --out " + Quote(Dir / "f"), &out), 0) << out;
  // --frames 2 ends with number 2, so this is the last frame and its presence shows the run was
  // complete.
  ASSERT_TRUE(Exists(Dir / "f/frame_00002.png"));
  // A full-HD scene: a newcomer's first render is not a small picture scaled up.
  const TBitmap32 frame = LoadPictureFromFile(Dir / "f/frame_00002.png").Bitmap;
  EXPECT_EQ(frame.Width(), 1920);
  EXPECT_EQ(frame.Height(), 1080);
  // The README's first picture is such a frame.
  const std::string docs = std::string(LUMI_SOURCE_DIR) + "/docs/example-scene.png";
  const TBitmap32 shown = LoadPictureFromFile(docs).Bitmap;
  EXPECT_EQ(shown.Width(), 1920);
  EXPECT_EQ(shown.Height(), 1080);
  // Searches for the Markdown link target, so renaming the picture without changing the README
  // fails here.
  EXPECT_NE(ReadFile(std::string(LUMI_SOURCE_DIR) + "/README.md").find("](docs/example-scene.png)"),
            std::string::npos);
}
