// The video encoders behind one interface: each plays the caller's clip as often as its
// format needs (a GIF twice, its palette first), writes a file of its format, and on a
// failure leaves what was at the target as it was and no temporary file beside it.
#include "tools/uVideoEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/uErrors.h"
#include "support/uTestFiles.h"

using namespace lumi;
using namespace lumi::tool;
using namespace lumi::test;

namespace {

constexpr int kW = 32, kH = 24, kFrames = 4;

// A clip of kFrames frames, each of its own colour, the passes played recorded.
struct TClip {
  std::vector<TVideoPass> Passes;
  int Width = kW, Height = kH;
  TClipPlayer Player() {
    return [this](TVideoPass pass, const TFrameTaker& take) {
      Passes.push_back(pass);
      TBitmap32 frame(Width, Height);
      for (int k = 0; k < kFrames; ++k) {
        frame.Clear(0xFF000000u | static_cast<uint32_t>(k * 0x3F2011));
        take(frame, nullptr);
      }
    };
  }
};

TEST(VideoEncoder, EachFormatPlaysTheClipAsOftenAsItNeedsAndWritesItsFile) {
  struct TCase {
    std::string Name;
    std::vector<TVideoPass> Passes;
    size_t MagicAt;
    std::string Magic;
  };
  const TCase cases[] = {
      {"clip.mp4", {TVideoPass::vpFrames}, 4, "ftyp"},
      {"clip.webm", {TVideoPass::vpFrames}, 0, "\x1A\x45\xDF\xA3"},
      {"clip.GIF", {TVideoPass::vpStudy, TVideoPass::vpFrames}, 0, "GIF89a"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TClip clip;
    MakeVideoEncoder(dir / c.Name, VideoFormatOf(c.Name), kW, kH, 10)->Encode(clip.Player());
    EXPECT_EQ(clip.Passes, c.Passes);
    const std::string bytes = ReadFile(dir / c.Name);
    ASSERT_GT(bytes.size(), c.MagicAt + c.Magic.size());
    EXPECT_EQ(bytes.substr(c.MagicAt, c.Magic.size()), c.Magic);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{c.Name});
  }
}

TEST(VideoEncoder, AFailureNamesTheFileAndLeavesTheTargetAsItWas) {
  for (const std::string name : {"clip.mp4", "clip.gif"}) {
    SCOPED_TRACE(name);
    TTempDir dir;
    WriteFile(dir / name, "old");
    TClip clip;
    clip.Width = kW + 2;  // frames of another size than the encoder's
    try {
      MakeVideoEncoder(dir / name, VideoFormatOf(name), kW, kH, 10)->Encode(clip.Player());
      ADD_FAILURE() << "encoded";
    } catch (const ELumiError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(dir / name), std::string::npos) << what;
      EXPECT_NE(what.find("a frame of 34x24 in a video of 32x24"), std::string::npos) << what;
    }
    EXPECT_EQ(ReadFile(dir / name), "old");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{name});
  }
}

TEST(VideoEncoder, AGifOfAClipWithNoFramesHasNoPalette) {
  TTempDir dir;
  try {
    MakeVideoEncoder(dir / "a.gif", TVideoFormat::vfGif, kW, kH, 10)
        ->Encode([](TVideoPass, const TFrameTaker&) {});
    ADD_FAILURE() << "encoded";
  } catch (const ELumiError& e) {
    EXPECT_NE(std::string(e.what()).find("no frame"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(Exists(dir / "a.gif"));
}

}  // namespace
