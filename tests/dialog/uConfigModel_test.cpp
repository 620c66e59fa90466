// The settings dialog's rules, driven without a display: a program file with a bundle
// made in the test, a settings file beside it, and the model's control events.
#include "dialog/uConfigModel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/uMaskCodec.h"
#include "core/uIniFiles.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "core/uTickClock.h"
#include "project/uBundleBuilder.h"
#include "project/uZQProject.h"
#include "support/uTestFiles.h"

namespace lumi {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// A 48 x 36 picture of stripes whose lower half is water of area 1.
void MakeProject(TProject& p, const std::string& title, const std::string& description) {
  TBitmap32& img = p.Image();
  img.SetSize(48, 36);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 48; ++x) img.SetPixel(x, y, 0xFF000000u | ((x * 5) << 16) | ((y * 7) << 8) | 0x40);
  TBitmap32& m = p.Mask();
  m.SetSize(48, 36);
  m.Clear(0);
  for (int y = 18; y < 36; ++y)
    for (int x = 0; x < 48; ++x) m.SetPixel(x, y, MaskIndexToColor(1));
  p.OrgWidth = 48;
  p.OrgHeight = 36;
  TWaveParam& w = p.WaveParam(0);
  w.SetReaderPresets();
  w.SetEnabled(true);
  w.SetAmp(4);
  w.SetSpeed(20);
  p.Title = title;
  p.Description = description;
}

// "Sea.scr": some player bytes, then a bundle of the header, the project and, unless
// withMusic is false, a music file.
std::string MakeSaver(const TTempDir& dir, const std::string& title = "Sea",
                      const std::string& description = "Waves at dusk", bool withMusic = true) {
  TProject p;
  MakeProject(p, title, description);
  p.SaveToFile(dir / "src.zqp");
  std::vector<std::string> files{dir / "src.hdr", dir / "src.zqp"};
  if (withMusic) {
    WriteFile(dir / "src.ogg", "not really music");
    files.push_back(dir / "src.ogg");
    WriteFile(dir / "src.hdr",
              "[Header]\r\nMusic=1\r\nMusicFile=src.ogg\r\nResCount=3\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n"
              "Res2=music.ogg\r\n");
  } else {
    WriteFile(dir / "src.hdr", "[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n");
  }
  WriteFile(dir / "Sea.scr", std::string(3000, '\x90'));
  AppendBundleFiles("", dir / "Sea.scr", files);
  return dir / "Sea.scr";
}

class ConfigModel : public ::testing::Test {
protected:
  void SetUp() override { Saver = MakeSaver(Dir); }
  std::string Ini() const { return Dir / "Sea.ini"; }
  TTempDir Dir;
  std::string Saver;
};

TEST_F(ConfigModel, TheSettingsFileDecidesWhatTheControlsShow) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no settings file
    int position;
    bool stretch, proportional, sound, music, showClock;
    int clockPos;
    int writtenSpeed;  // what OK writes back
  } cases[] = {
      {"no file: the defaults", nullptr, 10, true, false, true, true, false, 1, 100},
      {"speed in the table", "[Config]\nSpeed=75\n", 7, true, false, true, true, false, 1, 75},
      {"speed not in the table", "[Config]\nSpeed=110\n", 0, true, false, true, true, false, 1, 10},
      {"every box turned", "[config]\nSTRETCH=0\nProportional=1\nSound=0\nMusic=0\nShowClock=1\nClockPos=3\nSpeed=10\n",
       0, false, true, false, false, true, 3, 10},
      {"unreadable values give the defaults", "[Config]\nSpeed=fast\nStretch=yes\nClockPos=x\n", 10, true, false, true,
       true, false, 1, 100},
      {"a corner the list does not hold", "[Config]\nClockPos=9\n", 10, true, false, true, true, false, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Ini().c_str());
    if (c.file) WriteFile(Ini(), c.file);
    TConfigModel m(Saver, Ini());
    EXPECT_EQ(m.FormShow(), "");
    EXPECT_EQ(m.SpeedPosition(), c.position);
    EXPECT_EQ(m.Stretch(), c.stretch);
    EXPECT_EQ(m.Proportional(), c.proportional);
    EXPECT_EQ(m.ProportionalEnabled(), c.stretch);
    EXPECT_EQ(m.Sound(), c.sound);
    EXPECT_EQ(m.Music(), c.music);
    EXPECT_EQ(m.ShowClock(), c.showClock);
    EXPECT_EQ(m.ClockPos(), c.clockPos);
    EXPECT_FALSE(m.AutoPreview());
    EXPECT_FALSE(m.PreviewRunning());
    EXPECT_EQ(m.PreviewSpeed(), c.writtenSpeed);  // the preview plays what the slider shows
    ASSERT_EQ(m.Accept(), "");
    TMemIniFile written(Ini());
    EXPECT_EQ(written.ReadInteger("Config", "Speed", -1), c.writtenSpeed);
  }
}

TEST_F(ConfigModel, OkWritesTheShownValuesInOrderAndKeepsTheRest) {
  WriteFile(Ini(), "[Other]\r\nKeep=1\r\n[Config]\r\nSpeed=75\r\nExtra=x\r\n");
  TConfigModel m(Saver, Ini());
  m.FormShow();
  m.SetStretch(false);
  EXPECT_FALSE(m.ProportionalEnabled());
  m.SetProportional(true);  // still ticked, though disabled
  m.SetShowClock(true);
  m.SetClockPos(2);
  m.SetSound(false);
  ASSERT_EQ(m.Accept(), "");
  EXPECT_EQ(ReadFile(Ini()),
            "[Other]\r\nKeep=1\r\n\r\n[Config]\r\nSpeed=75\r\nExtra=x\r\nStretch=0\r\nProportional=1\r\nSound=0\r\n"
            "Music=1\r\nClockPos=2\r\nShowClock=1\r\n\r\n");
}

// A build that carries no music shows the Music box disabled and unticked, and OK leaves
// the "Music" key as the file has it (missing stays missing), so that nothing later goes
// looking for music that is not there.
TEST(ConfigModelMusic, ABuildWithoutMusicLeavesTheMusicKeyAlone) {
  struct Case {
    const char* file;      // settings before
    const char* afterKey;  // "Music" after OK ("" when missing)
  } cases[] = {{nullptr, ""}, {"[Config]\r\nMusic=1\r\n", "1"}, {"[Config]\r\nMusic=0\r\n", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    TTempDir dir;
    const std::string saver = MakeSaver(dir, "Sea", "quiet", false);
    const std::string ini = dir / "Sea.ini";
    if (c.file) WriteFile(ini, c.file);
    TConfigModel m(saver, ini);
    ASSERT_EQ(m.FormShow(), "");
    EXPECT_FALSE(m.MusicEnabled());
    EXPECT_FALSE(m.Music());
    ASSERT_EQ(m.Accept(), "");
    TMemIniFile written(ini);
    EXPECT_EQ(written.ReadString("Config", "Music", ""), c.afterKey);
    EXPECT_TRUE(written.ValueExists("Config", "Speed"));
  }
  // With music the box is there to use.
  TTempDir dir;
  TConfigModel m(MakeSaver(dir), dir / "Sea.ini");
  ASSERT_EQ(m.FormShow(), "");
  EXPECT_TRUE(m.MusicEnabled());
  EXPECT_TRUE(m.Music());
}

TEST_F(ConfigModel, UntickingStretchKeepsProportionalsTick) {
  WriteFile(Ini(), "[Config]\nProportional=1\n");
  TConfigModel m(Saver, Ini());
  m.FormShow();
  EXPECT_TRUE(m.ProportionalEnabled());
  m.SetStretch(false);
  EXPECT_FALSE(m.ProportionalEnabled());
  EXPECT_TRUE(m.Proportional());
  m.SetStretch(true);
  EXPECT_TRUE(m.ProportionalEnabled());
  EXPECT_TRUE(m.Proportional());
}

TEST_F(ConfigModel, ResetAndTheSliderStopThePreviewAndSetItsSpeed) {
  WriteFile(Ini(), "[Config]\nSpeed=75\n");
  struct Case {
    const char* name;
    void (*act)(TConfigModel&);
    int position, speed;
  } cases[] = {
      {"Reset", [](TConfigModel& m) { m.ResetSpeed(); }, 10, 100},
      {"slider to 3", [](TConfigModel& m) { m.SpeedChanged(3); }, 3, 45},
      {"slider to the end", [](TConfigModel& m) { m.SpeedChanged(20); }, 20, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConfigModel m(Saver, Ini());
    m.FormShow();
    m.AutoPreviewChanged(true);
    ASSERT_TRUE(m.PreviewRunning());
    EXPECT_TRUE(m.PreviewFrame());
    c.act(m);
    EXPECT_EQ(m.SpeedPosition(), c.position);
    EXPECT_EQ(m.PreviewSpeed(), c.speed);
    EXPECT_FALSE(m.AutoPreview());
    EXPECT_FALSE(m.PreviewRunning());
    EXPECT_FALSE(m.PreviewFrame());
    EXPECT_EQ(m.Settings().Speed, c.speed);
  }
}

TEST_F(ConfigModel, TheShownPictureIsTheProjectsScaledDownAndThePreviewMovesIt) {
  TConfigModel m(Saver, Ini());
  m.FormShow();
  EXPECT_EQ(m.TitleText(), "Sea");
  EXPECT_EQ(m.DescriptionText(), "Waves at dusk");
  EXPECT_FALSE(m.DescriptionGreyed());
  const TBitmap32& shown = m.PreviewBitmap();
  ASSERT_EQ(shown.Width(), kPreviewWidth);
  ASSERT_EQ(shown.Height(), kPreviewHeight);
  TProject p;
  MakeProject(p, "", "");
  TBitmap32 expected(kPreviewWidth, kPreviewHeight);
  StretchSmooth(p.Image(), expected);
  // The picture went through JPEG in the project file: colours come back close, not equal.
  int far = 0;
  for (int y = 0; y < kPreviewHeight; ++y)
    for (int x = 0; x < kPreviewWidth; ++x)
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((shown.Pixel(x, y) >> s) & 0xFF) - int((expected.Pixel(x, y) >> s) & 0xFF)) > 48) ++far;
  EXPECT_LT(far, kPreviewWidth * kPreviewHeight / 50);

  // Time is the test's: the waves move by the milliseconds it lets pass.
  struct TFakeTime {
    TFakeTime() { SetFakeTick(5000); }
    ~TFakeTime() { UseRealClock(); }
  } fake;
  TBitmap32 still;
  still.Assign(shown);
  m.AutoPreviewChanged(true);
  ASSERT_TRUE(m.PreviewFrame());
  AdvanceFakeTick(200);
  ASSERT_TRUE(m.PreviewFrame());
  EXPECT_NE(std::memcmp(still.Bits(), shown.Bits(), still.ByteSize()), 0) << "the water did not move";
  // Only the water moves: the upper half is dry land.
  EXPECT_EQ(std::memcmp(still.Bits(), shown.Bits(), still.ByteSize() / 3), 0);
  m.AutoPreviewChanged(false);
  EXPECT_FALSE(m.PreviewRunning());
  m.AutoPreviewChanged(true);  // starts afresh
  EXPECT_TRUE(m.PreviewFrame());
}

TEST_F(ConfigModel, CancelAndTheWindowsCloseWriteNothing) {
  struct Case {
    const char* name;
    const char* file;
    bool cancel;  // else only the window's close
  } cases[] = {
      {"Cancel, no file", nullptr, true},
      {"close, no file", nullptr, false},
      {"Cancel, a file", "[Config]\r\nSpeed=75\r\n", true},
      {"close, a file", "[Config]\r\nSpeed=75\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Ini().c_str());
    if (c.file) WriteFile(Ini(), c.file);
    {
      TConfigModel m(Saver, Ini());
      m.FormShow();
      m.SetStretch(false);
      m.SpeedChanged(2);
      m.AutoPreviewChanged(true);
      if (c.cancel) {
        m.Cancel();
        EXPECT_FALSE(m.PreviewRunning());
      }
      m.FormClose();
    }
    if (c.file) EXPECT_EQ(ReadFile(Ini()), c.file);
    else EXPECT_FALSE(test::Exists(Ini()));
  }
}

TEST_F(ConfigModel, AFileThatCannotBeWrittenKeepsTheDialogOpen) {
  // A folder where the settings file should be: nothing can replace it.
  ASSERT_EQ(::mkdir(Ini().c_str(), 0700), 0);
  TConfigModel m(Saver, Ini());
  m.FormShow();
  m.AutoPreviewChanged(true);
  const std::string error = m.Accept();
  EXPECT_NE(error.find("Sea.ini"), std::string::npos) << error;
  EXPECT_FALSE(m.Closed());
  EXPECT_FALSE(m.AutoPreview());
  EXPECT_EQ(test::ListDir(Dir.Path()), (std::vector<std::string>{"Sea.ini", "Sea.scr", "src.hdr", "src.ogg", "src.zqp"}));
  // The user can still cancel.
  m.Cancel();
  m.FormClose();
  EXPECT_TRUE(m.Closed());
}

// A settings file that is there but cannot be read (a link to a disk that is not mounted)
// is not replaced by the dialog's values alone: OK says why and the dialog stays open.
TEST_F(ConfigModel, OkNeverRewritesASettingsFileItCouldNotRead) {
  ASSERT_EQ(::symlink((Dir / "unmounted/Sea.ini").c_str(), Ini().c_str()), 0);
  TConfigModel m(Saver, Ini());
  m.FormShow();
  const std::string error = m.Accept();
  EXPECT_NE(error.find("Sea.ini: cannot read"), std::string::npos) << error;
  EXPECT_FALSE(m.Closed());
  char target[512] = {};
  ASSERT_GT(::readlink(Ini().c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), Dir / "unmounted/Sea.ini");
  m.Cancel();
  m.FormClose();
}

TEST_F(ConfigModel, TheTemporaryFolderLivesFromShowToClose) {
  TConfigModel m(Saver, Ini());
  m.FormShow();
  const std::string temp = m.TempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(DirectoryExists(temp));
  EXPECT_NE(temp.find(UserTempDir()), std::string::npos);
  m.AutoPreviewChanged(true);
  m.PreviewFrame();
  m.FormClose();
  EXPECT_FALSE(test::Exists(temp));
  EXPECT_FALSE(m.PreviewFrame());
  m.AutoPreviewChanged(true);  // after the close nothing runs any more
  EXPECT_FALSE(m.PreviewRunning());
}

TEST_F(ConfigModel, TitleAndDescriptionAsShown) {
  struct Case {
    const char* name;
    std::string title, description;
    std::string shownTitle, shownDesc;
    bool greyed;
  } cases[] = {
      {"plain", "Sea", "Waves", "Sea", "Waves", false},
      {"8-bit title", "Caf\xE9", "", "Caf\xC3\xA9", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    TConfigModel m(MakeSaver(dir, c.title, c.description), dir / "Sea.ini");
    EXPECT_EQ(m.FormShow(), "");
    EXPECT_EQ(m.TitleText(), c.shownTitle);
    EXPECT_EQ(m.DescriptionText(), c.shownDesc);
    EXPECT_EQ(m.DescriptionGreyed(), c.greyed);
  }
}

TEST_F(ConfigModel, WithoutABundleTheSettingsAreStillShownAndKept) {
  WriteFile(Dir / "plain.scr", std::string(5000, 'x'));
  WriteFile(Ini(), "[Config]\r\nSpeed=75\r\nStretch=0\r\n");
  TConfigModel m(Dir / "plain.scr", Ini());
  EXPECT_NE(m.FormShow().find("plain.scr"), std::string::npos);
  EXPECT_EQ(m.TitleText(), "");
  EXPECT_EQ(m.SpeedPosition(), 7);
  EXPECT_FALSE(m.Stretch());
  m.AutoPreviewChanged(true);
  EXPECT_FALSE(m.PreviewRunning());  // nothing to animate
  ASSERT_EQ(m.Accept(), "");
  TMemIniFile written(Ini());
  EXPECT_EQ(written.ReadInteger("Config", "Speed", 0), 75);
  EXPECT_FALSE(written.ReadBool("Config", "Stretch", true));
}

TEST(ConfigModelPacing, FramesComeAtMostEvery32Ms) {
  struct Case {
    const char* name;
    uint32_t start, now;
    uint32_t delay;
  } cases[] = {
      {"fast frame", 1000, 1010, 22},
      {"slow frame", 1000, 1040, 1},
      {"exactly the period", 1000, 1032, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    TConfigModel m(dir / "none", dir / "none.ini");
    EXPECT_EQ(m.PreviewDelay(c.start), 1u);  // long after the last frame: no wait
    EXPECT_EQ(m.PreviewDelay(c.now), c.delay);
  }
}

}  // namespace
}  // namespace lumi
