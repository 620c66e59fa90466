// The render command end to end, through the built tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "codecs/uPictureLoader.h"
#include "project/uZQProject.h"
#include "support/uTestFiles.h"

namespace fs = std::filesystem;
using namespace lumi;

namespace {

// Each test asserts that this is not null before doing anything else, since RunStudio turns it
// into a std::string, which a null pointer must not reach. From there the tests write a project
// into a temporary folder, run the tool at this path through a shell, and judge it by its exit
// code and by the files and messages it leaves.
const char* Studio() { return std::getenv("LUMI_STUDIO"); }

// The shell splits args, so callers put their own quotes around paths that need them. Both output
// streams are thrown away; a test that reads messages builds its own command. The result is the
// exit code, or -1 if the process was killed by a signal or std::system itself failed, so -1 never
// matches an expected code.
int RunStudio(const std::string& args) {
  const std::string cmd = std::string("\"") + Studio() + "\" " + args + " >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string ReadAll(const fs::path& p) { return test::ReadFile(p.string()); }

// A small project with two water areas, one mirrored, saved through the project writer.
void WriteSampleProject(const fs::path& file) {
  TProject p;
  p.Image().SetSize(48, 32);
  // The factors keep each channel within its 8 bits: x * 5 reaches 235 and y * 7 reaches 217, so
  // nothing spills into the next channel. The last pixel (47, 31) comes out as 0xFFEBD940.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) p.Image().SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 7) << 8 | 0x40);
  p.Mask().SetSize(48, 32);
  // Water starts at row 18 and is split at column 30 by two mask colours, giving areas of 30 x 14
  // and 18 x 14 pixels.
  for (int y = 18; y < 32; ++y)
    for (int x = 0; x < 48; ++x) p.Mask().SetPixel(x, y, x < 30 ? 0x000000FFu : 0x00FF00FFu);
  p.OrgWidth = 48;
  p.OrgHeight = 32;
  // The presets go to all eight parameter sets first, so that they cannot undo the mirror,
  // direction and distortion set after them.
  for (int i = 0; i < 8; ++i) p.WaveParam(i).SetReaderPresets();
  p.WaveParam(0).SetMirror(true);
  p.WaveParam(1).SetHorizontal(true);
  p.WaveParam(1).SetDistortion(3);
  p.SaveToFile(file.string());
}

// A 320 x 200 lake scene: a gradient picture whose lower third is water, with the given
// weather (type, count, speed index, size or angle, length, opacity).
void WriteSceneProject(const fs::path& file, int weatherType, int param3) {
  TProject p;
  const int W = 320, H = 200;
  p.Image().SetSize(W, H);
  // x * 255 / W spreads red over the whole width and reaches 254 at x = 319, while green is the
  // row itself and ends at 199. Both fit in 8 bits, and neighbouring rows always differ.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      p.Image().SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 255 / W) << 16 | static_cast<uint32_t>(y) << 8 | 0x60);
  p.Mask().SetSize(W, H);
  for (int y = 130; y < H; ++y)
    for (int x = 0; x < W; ++x) p.Mask().SetPixel(x, y, 0x000000FFu);
  p.OrgWidth = W;
  p.OrgHeight = H;
  for (int i = 0; i < 8; ++i) p.WaveParam(i).SetReaderPresets();
  TWeatherParam& w = p.Weather();
  // Type 0 gives a scene without weather, 1 snow and 2 rain. The five parameters are filled in
  // whatever the type, so a type 0 project made with the same param3 differs from its snow or rain
  // twin in the type alone.
  w.SetWeatherType(weatherType);
  w.SetParam1(400);
  w.SetParam2(10);
  w.SetParam3(param3);
  w.SetParam4(10);
  w.SetParam5(8);
  p.SaveToFile(file.string());
}

// Builds the name the tool gives frame k, padded to five digits: k = 3 gives frame_00003.png. Any
// int fits the 32-byte buffer.
std::string FrameFile(const fs::path& dir, int k) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", k);
  return (dir / name).string();
}

}  // namespace

TEST(RenderCommand, RefusesBadArgumentsAndInputs) {
  ASSERT_NE(Studio(), nullptr) << "LUMI_STUDIO is not set";
  const test::TTempDir tmp;
  const fs::path out = tmp / "refused";
  struct Case {
    std::string args;
    int exitCode;
  };
  // Exit code 2 means the command line was refused and 1 that the work failed. The test creates
  // none of the inputs named here, so a row expecting 2 also shows that arguments are checked
  // before the input is opened; only the last row, with valid arguments, gets as far as the
  // missing file.
  const Case cases[] = {
      {"render", 2},
      {"render in.zqp", 2},                                   // no --out
      {"render --out " + out.string(), 2},                    // no INPUT
      {"render a b --out " + out.string(), 2},
      {"render a --out " + out.string() + " --frames -1", 2},
      {"render a --out " + out.string() + " --size 0x5", 2},
      {"render a --out " + out.string() + " --size 12x0", 2},
      {"render a --out " + out.string() + " --size x", 2},
      {"render a --out " + out.string() + " --size 12y", 2},
      {"render a --out " + out.string() + " --bogus", 2},
      {"render a --out " + out.string() + " --clock 4", 2},
      {"render a --out " + out.string() + " --clock x", 2},
      {"render a --out " + out.string() + " --clock", 2},
      {"render a --out " + out.string() + " --clock 1 --clock-time 24:00:00", 2},
      {"render a --out " + out.string() + " --clock 1 --clock-time 10:5:00", 2},
      {"render a --out " + out.string() + " --clock-time 10:05:00", 2},  // no --clock
      {"render /nonexistent/in.zqp --out " + out.string(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(RunStudio(c.args), c.exitCode);
  }
  EXPECT_FALSE(fs::exists(out));  // a refused input leaves no folder behind
  EXPECT_EQ(RunStudio("render --help"), 0);
}

TEST(RenderCommand, SameArgumentsWriteTheSameFrames) {
  ASSERT_NE(Studio(), nullptr);
  const test::TTempDir tmp;
  const fs::path dir = tmp / "same";
  fs::create_directories(dir);
  const fs::path project = dir / "sample.zqp";
  ASSERT_NO_THROW(WriteSampleProject(project));

  // The string ends in --out so that each run adds only its own folder. Everything else, the seed
  // included, is the same for both runs, and their files must match byte for byte.
  const std::string common = "render \"" + project.string() + "\" --frames 6 --frame-ms 40 --seed 5 --out ";
  ASSERT_EQ(RunStudio(common + "\"" + (dir / "a").string() + "\""), 0);
  ASSERT_EQ(RunStudio(common + "\"" + (dir / "b").string() + "\""), 0);
  // --frames 6 writes seven files, because frame 0 comes before the six counted ones. Hence the
  // inclusive bound here and the check below that number 7 does not exist.
  for (int k = 0; k <= 6; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", k);
    SCOPED_TRACE(name);
    const std::string a = ReadAll(dir / "a" / name), b = ReadAll(dir / "b" / name);
    // Without this, two empty reads would pass as equal frames.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
  }
  EXPECT_FALSE(fs::exists(dir / "a" / "frame_00007.png"));
  // The waves move: the last frame differs from the first.
  EXPECT_NE(ReadAll(dir / "a" / "frame_00000.png"), ReadAll(dir / "a" / "frame_00006.png"));

  // An unwritable output folder is refused.
  const fs::path ro = dir / "ro";
  fs::create_directories(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  if (access(ro.c_str(), W_OK) != 0) {  // root writes anyway
    // The arguments are valid here, so a folder that cannot be written gives 1, the code for
    // failed work, and not 2.
    EXPECT_EQ(RunStudio(common + "\"" + ro.string() + "\""), 1);
  }
  fs::permissions(ro, fs::perms::owner_all);
}

TEST(RenderCommand, RainAndSnowFallTheSameWayForTheSameSeed) {
  ASSERT_NE(Studio(), nullptr);
  const test::TTempDir tmp;
  // param3 changes meaning with the type: 6 is the size of a snowflake, 75 the angle of the rain.
  struct Case {
    const char* name;
    int type, param3;
  } cases[] = {{"snow", 1, 6}, {"rain", 2, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = tmp / (std::string(c.name) + ".zqp");
    WriteSceneProject(project, c.type, c.param3);
    const fs::path still = tmp / (std::string(c.name) + "_none.zqp");
    WriteSceneProject(still, 0, c.param3);
    auto render = [&](const fs::path& in, const std::string& out, int seed) {
      return RunStudio("render \"" + in.string() + "\" --frames 4 --seed " + std::to_string(seed) +
                       " --out \"" + (tmp / out) + "\"");
    };
    const std::string a = std::string(c.name) + "_a", b = std::string(c.name) + "_b",
                      other = std::string(c.name) + "_seed9", none = std::string(c.name) + "_none";
    // Runs a and b share seed 3, other changes only the seed, and none changes only the weather
    // type. Each comparison below therefore has a single cause.
    ASSERT_EQ(render(project, a, 3), 0);
    ASSERT_EQ(render(project, b, 3), 0);
    ASSERT_EQ(render(project, other, 9), 0);
    ASSERT_EQ(render(still, none, 3), 0);
    for (int k = 0; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const std::string fa = ReadAll(FrameFile(tmp / a, k));
      ASSERT_FALSE(fa.empty());
      EXPECT_EQ(fa, ReadAll(FrameFile(tmp / b, k)));
      // Frame 0 has to be equal for equal seeds, but is not required to show a difference from the
      // other seed or from the scene without weather.
      if (k > 0) {
        EXPECT_NE(fa, ReadAll(FrameFile(tmp / other, k)));  // the seed places the weather
        EXPECT_NE(fa, ReadAll(FrameFile(tmp / none, k)));   // and it is drawn
      }
    }
  }
}

TEST(RenderCommand, ClockInTheChosenCornerAndNowhereElse) {
  ASSERT_NE(Studio(), nullptr);
  const test::TTempDir tmp;
  const fs::path project = tmp / "lake.zqp";
  WriteSceneProject(project, 0, 0);
  const std::string common = "render \"" + project.string() + "\" --frames 3 --seed 4 ";
  ASSERT_EQ(RunStudio(common + "--out \"" + (tmp / "plain") + "\""), 0);
  ASSERT_EQ(RunStudio(common + "--clock 3 --clock-time 10:10:30 --out \"" + (tmp / "clock") + "\""), 0);
  ASSERT_EQ(RunStudio(common + "--clock 3 --clock-time 10:10:30 --out \"" + (tmp / "again") + "\""), 0);
  // A 320-pixel picture has a 40-pixel clock, bottom right at (270, 150). Frame 0 with an
  // overlay is composed from the first waved frame, which the water frame then drops, so
  // the frames are compared from frame 1 on; frame 0 shows the picture's land all the same.
  const TBitmap32 first = LoadPictureFromFile(FrameFile(tmp / "clock", 0)).Bitmap;
  const TBitmap32 still = LoadPictureFromFile(FrameFile(tmp / "plain", 0)).Bitmap;
  // Both points lie above row 130, where the water starts, and outside the clock's square, so
  // neither waves nor clock should touch them.
  EXPECT_EQ(first.Pixel(5, 5), still.Pixel(5, 5));
  EXPECT_EQ(first.Pixel(100, 60), still.Pixel(100, 60));
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const TBitmap32 plain = LoadPictureFromFile(FrameFile(tmp / "plain", k)).Bitmap;
    const TBitmap32 clock = LoadPictureFromFile(FrameFile(tmp / "clock", k)).Bitmap;
    // The size is asserted before the pixel loop, which reads fixed coordinates up to (319, 199).
    ASSERT_EQ(clock.Width(), 320);
    ASSERT_EQ(clock.Height(), 200);
    int inside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        // The clock's square is half open: 40 columns from 270 to 309 and 40 rows from 150 to 189,
        // which leaves a margin of 10 pixels to the right and bottom edges.
        const bool in = x >= 270 && x < 310 && y >= 150 && y < 190;
        const bool differs = plain.Pixel(x, y) != clock.Pixel(x, y);
        if (!in) {
          // ASSERT ends the test at the first stray pixel; EXPECT could report up to 62400 of them
          // for one frame.
          ASSERT_FALSE(differs) << x << "," << y;
        }
        inside += differs;
      }
    // The square holds 1600 pixels, and more than 100 must change, so a dial that is missing or
    // nearly so fails.
    EXPECT_GT(inside, 100);
    // The mask drops alpha, so only the colour has to be white.
    EXPECT_EQ(clock.Pixel(290, 170) & 0xFFFFFF, 0xFFFFFFu);  // the cap at the dial's centre
    // The time is fixed: a second run draws the same hands.
    EXPECT_EQ(ReadAll(FrameFile(tmp / "clock", k)), ReadAll(FrameFile(tmp / "again", k)));
  }
}

// Sizes are checked before anything is loaded or allocated (one WebM frame of 16384 x 4096
// cost 8 GB; 2 x 33554432 went to the MP4 encoder's refusal through 4 GB), and a video
// whose encoder takes even sizes says that it rounded.
TEST(RenderCommand, SizesAreCheckedBeforeWorking) {
  ASSERT_NE(Studio(), nullptr) << "LUMI_STUDIO is not set";
  const test::TTempDir tmp;
  WriteSampleProject(tmp / "in.zqp");
  const std::string in = tmp / "in.zqp";
  // Each string continues the command right after --size, so it starts with the size and then adds
  // its own options. 8193 is one pixel over the limit of 8192, tried once as width and once as
  // height, the latter with --proportional too.
  for (const char* c : {"16384x4096 --out x.webm", "2x33554432 --out x.mp4", "8193x2 --out frames",
                        "2x8193 --proportional --out x.gif"}) {
    SCOPED_TRACE(c);
    const std::string err = tmp / "err.txt";
    // The command changes into the temporary folder first, so the relative output names would land
    // there and can be looked for afterwards. RunStudio is not used because stderr has to be kept
    // for the message.
    const std::string cmd = std::string("cd \"") + tmp.Path() + "\" && \"" + Studio() + "\" render \"" + in +
                            "\" --size " + c + " >/dev/null 2>\"" + err + "\"";
    const int st = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 2);
    EXPECT_NE(ReadAll(err).find("at most 8192 pixels a side"), std::string::npos) << ReadAll(err);
  }
  EXPECT_FALSE(fs::exists(tmp / "x.webm") || fs::exists(tmp / "x.mp4") || fs::exists(tmp / "frames"));

  const std::string err = tmp / "odd.txt";
  // Both sides are odd, so each goes down by one to the next even number: 47 x 31 becomes 46 x 30.
  // Rounding is only reported, not refused, and the exit code stays 0. One second at 5 frames a
  // second keeps the encoding short.
  const std::string cmd = std::string("\"") + Studio() + "\" render \"" + in + "\" --size 47x31 --seconds 1 --fps 5 --out \"" +
                          tmp / "odd.mp4" + "\" >/dev/null 2>\"" + err + "\"";
  const int st = std::system(cmd.c_str());
  ASSERT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0) << ReadAll(err);
  EXPECT_NE(ReadAll(err).find("the video is 46 x 30, not 47 x 31"), std::string::npos) << ReadAll(err);
}
