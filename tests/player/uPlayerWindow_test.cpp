#include "player/uPlayerWindow.h"
#include "player/uMemoryTarget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/uPictureLoader.h"
#include "core/uLocalTime.h"
#include "core/uRandom.h"
#include "core/uErrors.h"
#include "core/uTickClock.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

namespace lumi {
namespace {

constexpr uint32_t kSeed = 7;
constexpr uint32_t kFrameMs = 40;
constexpr int kFrames = 8;

// The demo scene with moving pictures, a caption and snow, built into a screensaver.
std::string BuildFullScene(const test::TTempDir& dir, std::string& zqp) {
  const std::string studio = test::StudioPath();
  const std::string scene = dir / "scene";
  if (test::Run("python3 " + test::Quote(std::string(LUMI_SOURCE_DIR) + "/scripts/make-demo-scene") + " " +
                test::Quote(scene)) != 0)
    return {};
  // Everything before the demo's own objects, then ours.
  const std::string ini = test::ReadFile(scene + "/scene.ini");
  std::string head = ini.substr(0, ini.find("[Obj0]"));
  head += "[Weather]\nWeatherType=1\nParam1=300\nParam2=10\nParam3=6\nParam4=0\nParam5=9\n\n";
  for (int i = 0; i < 3; ++i)
    head += "[Obj" + std::to_string(i) + "]\nObjType=IMG\nFilename=cloud.png\nMotion=1\nWidthSize=" +
            std::to_string(i == 1 ? 150 : 100) + "\nHeightSize=" + std::to_string(i == 1 ? 150 : 100) +
            "\nPosLeft=" + std::to_string(60 + 90 * i) + "\nPosTop=" + std::to_string(40 + 50 * i) + "\n\n";
  head += "[Obj3]\nObjType=TXT\nLine0=A caption over the lake\nLine1=and its second line\nPosition=1\n"
          "FontSize=24\nTextColor=15790320\n";
  if (FILE* f = std::fopen((scene + "/scene.ini").c_str(), "w")) {
    std::fputs(head.c_str(), f);
    std::fclose(f);
  }
  zqp = dir / "Full.zqp";
  const std::string scr = dir / "Full.scr";
  if (test::Run(test::Quote(studio) + " new " + test::Quote(scene + "/scene.ini") + " --out " + test::Quote(zqp)) != 0)
    return {};
  if (test::Run(test::Quote(studio) + " build " + test::Quote(zqp) + " --out " + test::Quote(scr) + " --player " +
                test::Quote(std::string(LUMI_BINARY_DIR) + "/lumivale")) != 0)
    return {};
  return scr;
}

// The player's frames, played through the memory target on the virtual clock, are the
// frames render makes of the same project with the same seed, frame period and clock time:
// water, moving pictures, a caption, snow and the clock, byte for byte.
TEST(PlayerFramesTest, MemoryTargetPlaysRendersFrames) {
  if (test::StudioPath().empty()) GTEST_SKIP() << "LUMI_STUDIO is not set";
  test::TTempDir dir;
  std::string zqp;
  const std::string scr = BuildFullScene(dir, zqp);
  ASSERT_FALSE(scr.empty());
  const std::string out = dir / "frames";
  ASSERT_EQ(test::Run(test::Quote(test::StudioPath()) + " render " + test::Quote(zqp) + " --out " + test::Quote(out) +
                      " --frames " + std::to_string(kFrames) + " --frame-ms " + std::to_string(kFrameMs) +
                      " --seed " + std::to_string(kSeed) + " --clock 3 --clock-time 10:08:30"),
            0);
  const TBitmap32 first = LoadPictureFromFile(out + "/frame_00000.png").Bitmap;
  ASSERT_FALSE(first.Empty());

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SetRandomizeOverride(kSeed);
  RandSeed(kSeed);
  SetFixedLocalTime(TTimeOfDay{10, 8, 30});
  TPlayerOptions o;
  o.ProgramPath = dir / "Player.scr";  // no settings file beside it: the defaults
  o.BundleSource = scr;
  o.Overrides.Sound = false;
  o.Overrides.Music = false;
  o.Overrides.ShowClock = true;
  o.Overrides.ClockPos = 3;
  o.VirtualFrameMs = kFrameMs;
  auto target = std::make_unique<TMemoryTarget>(first.Width(), first.Height(), kFrames);
  TMemoryTarget& memory = *target;
  std::vector<TBitmap32> frames;
  memory.OnFrame = [&frames](const TBitmap32& f) {
    frames.emplace_back();
    frames.back().Assign(f);
  };
  TPlayerWindow form(o, std::move(target));
  const int code = form.Run();
  UseRealClock();
  SetRandomizeOverride(std::nullopt);
  SetFixedLocalTime(std::nullopt);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));

  int differing = 0;
  for (int k = 1; k <= kFrames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", k);
    const TBitmap32 expected = LoadPictureFromFile(out + name).Bitmap;
    const TBitmap32& played = frames[static_cast<size_t>(k - 1)];
    ASSERT_EQ(played.Width(), expected.Width());
    ASSERT_EQ(played.Height(), expected.Height());
    int diff = 0;
    for (int y = 0; y < expected.Height(); ++y)
      for (int x = 0; x < expected.Width(); ++x)
        diff += (played.Pixel(x, y) & 0xFFFFFFu) != (expected.Pixel(x, y) & 0xFFFFFFu);
    EXPECT_EQ(diff, 0);
    differing += diff;
  }
  // The frames move: a virtual clock standing still would compare equal as well.
  int moved = 0;
  for (int y = 0; y < frames[0].Height(); ++y)
    for (int x = 0; x < frames[0].Width(); ++x) moved += frames[0].Pixel(x, y) != frames[kFrames - 1].Pixel(x, y);
  EXPECT_GT(moved, 1000);
  EXPECT_EQ(differing, 0);
}

// A frame whose work fails is dropped and the run goes on; the reason reaches stderr once
// however many frames fail, and frames drawn after it are shown.
TEST(PlayerFramesTest, FailingFramesAreToldOnceAndPlayGoesOn) {
  if (test::StudioPath().empty()) GTEST_SKIP() << "LUMI_STUDIO is not set";
  test::TTempDir dir;
  std::string zqp;
  const std::string scr = BuildFullScene(dir, zqp);
  ASSERT_FALSE(scr.empty());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TPlayerOptions o;
  o.ProgramPath = dir / "Player.scr";
  o.BundleSource = scr;
  o.Overrides.Sound = false;
  o.Overrides.Music = false;
  o.VirtualFrameMs = kFrameMs;
  constexpr int kShown = 4;
  auto target = std::make_unique<TMemoryTarget>(320, 240, kShown);
  int calls = 0;
  // Frames 2 to 4 fail in the present, as a target's lost surface would.
  target->OnFrame = [&calls](const TBitmap32&) {
    ++calls;
    if (calls >= 2 && calls <= 4) throw ELumiError("the surface went away");
  };
  TPlayerWindow form(o, std::move(target));
  testing::internal::CaptureStderr();
  const int code = form.Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(calls, kShown + 3);
  EXPECT_EQ(form.FramesDrawn(), static_cast<uint64_t>(kShown));
  const std::string told = "a frame could not be drawn (the surface went away)";
  const size_t at = err.find(told);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(told, at + 1), std::string::npos) << err;
}

}  // namespace
}  // namespace lumi
