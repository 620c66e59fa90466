/*
 * Checks a project from its text and size helpers up to whole files: saving, loading, resizing,
 * repairing old data and cataloguing. Many tests take bytes from TFixedPart or a saved fixture
 * project, change one field, load the result and look at the fields or at LastError. LoadFromFile
 * reports failure by its result and LastError, whereas inserting a picture, saving and cataloguing
 * throw. Message sink and data folder are shared by the process, so tests that change them do so
 * through guards or put the old value back.
 */
#include "project/uZQProject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/uJpeg.h"
#include "core/uByteIO.h"
#include "core/uCommaText.h"
#include "core/uErrors.h"
#include "core/uMessages.h"
#include "core/uPaths.h"
#include "objects/uImgObject.h"
#include "project/uFileIO.h"
#include "project/uProject_support.h"

namespace lumi {
namespace {

using test::TBytes;
using test::TFixedPart;
using test::TTempDir;

// Collects what the project shows to a person.
class TMessageCatcher {
public:
  TMessageCatcher() {
    // The lambda holds this catcher's address, so the sink must be removed before the catcher is
    // gone. The destructor does that even when an assertion leaves the test early.
    SetMessageSink([this](const std::string& s) { Messages.push_back(s); });
  }
  ~TMessageCatcher() { SetMessageSink(nullptr); }
  std::vector<std::string> Messages;
};

// Each section ends with an empty item, which is why the text has a double comma in the middle and
// a comma at its end.
TEST(ExtraInfo, NewInfoTextItemByItem) {
  TExtraInfo e;
  const std::vector<std::string> expected = {"[BuildScr]", "Filename=", "MusicFile=", "Music=0", "Sound=0", "",
                                             "[BuildExe]", "Filename=", "MusicFile=", "Music=0", "Sound=0", ""};
  const std::string text = e.ToText();
  EXPECT_EQ(FromCommaText(text), expected);
  EXPECT_EQ(text, "[BuildScr],Filename=,MusicFile=,Music=0,Sound=0,,[BuildExe],Filename=,MusicFile=,Music=0,Sound=0,");
  TExtraInfo back;
  // Both flags start as true, so finding them false afterwards proves that Sound=0 was read from
  // the text.
  back.BuildScrSound = back.BuildExeSound = true;
  back.FromText(text);
  EXPECT_FALSE(back.BuildScrSound);
  EXPECT_FALSE(back.BuildExeSound);
  EXPECT_EQ(back.BuildScrFile, "");
}

TEST(ExtraInfo, QuotedFileNameRoundTrips) {
  TExtraInfo e;
  e.BuildScrFile = "C:\\My Savers\\lake \"night\".scr";
  e.BuildScrMusic = true;
  e.BuildExeMusicFile = "song.mp3";
  e.BuildExeSound = true;
  const std::string text = e.ToText();
  // The space and the quotes force quoting. The quotes go round the whole item, key included, and
  // a quote inside it is doubled.
  EXPECT_NE(text.find("\"Filename=C:\\My Savers\\lake \"\"night\"\".scr\""), std::string::npos) << text;
  TExtraInfo back;
  back.FromText(text);
  EXPECT_EQ(back.BuildScrFile, e.BuildScrFile);
  EXPECT_TRUE(back.BuildScrMusic);
  EXPECT_FALSE(back.BuildScrSound);
  EXPECT_EQ(back.BuildExeMusicFile, "song.mp3");
  EXPECT_TRUE(back.BuildExeSound);
  EXPECT_FALSE(back.BuildExeMusic);
}

// A missing or unparsable Music reads as false and Sound as true, although a new TExtraInfo writes
// Sound=0. Section and key names match in any case, and a number other than zero, such as 2,
// counts as true.
TEST(ExtraInfo, DefaultsForMissingOrUnparsableValues) {
  struct TCase {
    const char* Text;
    bool ScrMusic, ScrSound, ExeMusic, ExeSound;
  } cases[] = {
      {"", false, true, false, true},
      {"[buildscr],music=2,sound=0", true, false, false, true},
      {"[BuildExe],Music=yes,Sound=x", false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TExtraInfo e;
    // FromText must also reset what the text does not mention, or a reused object would keep the
    // old file name.
    e.BuildScrFile = "stale";
    e.FromText(c.Text);
    EXPECT_EQ(e.BuildScrFile, "");
    EXPECT_EQ(e.BuildExeMusicFile, "");
    EXPECT_EQ(e.BuildScrMusic, c.ScrMusic);
    EXPECT_EQ(e.BuildScrSound, c.ScrSound);
    EXPECT_EQ(e.BuildExeMusic, c.ExeMusic);
    EXPECT_EQ(e.BuildExeSound, c.ExeSound);
  }
}

// A proportional resize uses the smaller of the two factors. For 800 x 600 into 1280 x 1024 these
// are 1.6 and 1.71, giving 1280 x 960. For 3000 x 1 into 100 x 100 the height would be 0.03, so it
// is held at 1.
TEST(ResizeProject, ProportionalAndPlainSizes) {
  struct TCase {
    int PW, PH, W, H;
    bool Prop;
    int EW, EH;
  } cases[] = {
      {800, 600, 1280, 1024, true, 1280, 960}, {800, 400, 1024, 768, true, 1024, 512},
      {400, 800, 1024, 768, true, 384, 768},   {800, 600, 1024, 768, true, 1024, 768},
      {800, 600, 1280, 1024, false, 1280, 1024}, {3000, 1, 100, 100, true, 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.PW) + "x" + std::to_string(c.PH) + " -> " + std::to_string(c.W) + "x" +
                 std::to_string(c.H));
    TProject p;
    p.Image().SetSize(c.PW, c.PH);
    p.Mask().SetSize(c.PW, c.PH);
    p.OrgWidth = c.PW;
    p.OrgHeight = c.PH;
    ResizeProject(c.Prop, p, c.W, c.H);
    EXPECT_EQ(p.Image().Width(), c.EW);
    EXPECT_EQ(p.Image().Height(), c.EH);
    EXPECT_EQ(p.Mask().Width(), c.EW);
    EXPECT_EQ(p.Mask().Height(), c.EH);
    // The original size describes the picture before scaling and must survive the resize.
    EXPECT_EQ(p.OrgWidth, c.PW);
    EXPECT_EQ(p.OrgHeight, c.PH);
  }
}

// A project of 64 x 48 with a smooth picture (a JPEG shrunk while decoding stays close to
// one shrunk after decoding) and a mask of two areas.
void SaveSmoothProject(const std::string& path) {
  TProject p;
  test::MakeFixtureProject(p);
  p.Image().SetSize(64, 48);
  // The steps stay inside a byte over the whole picture: red ends at 63 * 4 = 252 and green at 47
  // * 5 = 235.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) p.Image().SetPixel(x, y, 0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | 0x40);
  p.Mask().SetSize(64, 48);
  // The lower half is split at column 40, blue to the left and red to the right, which gives the
  // resize tests an edge in each direction.
  for (int y = 24; y < 48; ++y)
    for (int x = 0; x < 64; ++x) p.Mask().SetPixel(x, y, x < 40 ? 0x000000FFu : 0x00FF0000u);
  p.OrgWidth = 64;
  p.OrgHeight = 48;
  p.SaveToFile(path);
}

// The decoder shrinks in eighths and takes the smallest step that still covers the wanted size.
// For 20 x 15 two eighths give 16 x 12, too small, so three eighths are used: 24 x 18.
TEST(Project, DeferredPictureIsDecodedAtLeastAtTheShownSize) {
  TTempDir dir;
  SaveSmoothProject(dir / "p.zqp");
  TProject whole;
  ASSERT_TRUE(whole.LoadFromFile(dir / "p.zqp")) << whole.LastError();
  struct Row { int MinW, MinH, W, H; } rows[] = {
      {0, 0, 64, 48},      // the whole picture
      {32, 24, 32, 24},    // half
      {20, 15, 24, 18},    // three eighths: a quarter would be too small
      {64, 48, 64, 48},    // no factor below one fits
      {100, 100, 64, 48},  // never enlarged
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.MinW) + "x" + std::to_string(r.MinH));
    TProject p;
    p.DeferPicture = true;
    ASSERT_TRUE(p.LoadFromFile(dir / "p.zqp")) << p.LastError();
    // Loading with DeferPicture leaves the pixels out, but the original size and the mask must
    // already be there for the caller to work out what to decode.
    EXPECT_TRUE(p.Image().Empty());
    EXPECT_EQ(p.OrgWidth, 64);
    EXPECT_EQ(p.OrgHeight, 48);
    EXPECT_EQ(p.Mask().Width(), 64);
    p.DecodePicture(r.MinW, r.MinH);
    EXPECT_EQ(p.Image().Width(), r.W);
    EXPECT_EQ(p.Image().Height(), r.H);
    // At full size the deferred route must give the very same pixels as a normal load. The guard
    // also keeps memcmp from reading past a smaller picture.
    if (r.W == 64) {
      EXPECT_EQ(0, std::memcmp(p.Image().Bits(), whole.Image().Bits(), whole.Image().ByteSize()));
    }
  }
}

// Compares two routes to one result: decode whole and resize, or decode shrunk and resize the rest
// of the way. The mask and wave values must agree exactly, the picture only closely.
TEST(ResizeProject, FromAPictureDecodedShrunkMatchesTheWholeDecode) {
  TTempDir dir;
  SaveSmoothProject(dir / "p.zqp");
  for (const bool prop : {false, true}) {
    SCOPED_TRACE(prop ? "proportional" : "plain");
    TProject whole;
    ASSERT_TRUE(whole.LoadFromFile(dir / "p.zqp"));
    ResizeProject(prop, whole, 32, 20);
    TProject shrunk;
    shrunk.DeferPicture = true;
    ASSERT_TRUE(shrunk.LoadFromFile(dir / "p.zqp"));
    int w = 32, h = 20;
    // FitProjectSize replaces w and h with the final size, so it has to run before DecodePicture.
    // In the proportional case the height limits: 20 / 48 of 64 is 26.67 wide before rounding, and
    // the decode then takes four eighths, 32 x 24.
    FitProjectSize(prop, 64, 48, w, h);
    shrunk.DecodePicture(w, h);
    // The true size of 64 x 48 is passed in because the image is already smaller. Factors taken
    // from the shrunk image would scale the wave values too little.
    ResizeProjectFrom(prop, shrunk, 32, 20, 64, 48);
    ASSERT_EQ(shrunk.Image().Width(), whole.Image().Width());
    ASSERT_EQ(shrunk.Image().Height(), whole.Image().Height());
    // Both masks start from the same 64 x 48 pixels, so no tolerance is needed.
    EXPECT_EQ(0, std::memcmp(shrunk.Mask().Bits(), whole.Mask().Bits(), whole.Mask().ByteSize()));
    for (int i = 0; i < kWaveSetCount; ++i)
      EXPECT_EQ(shrunk.WaveParam(i).WaveParamRec, whole.WaveParam(i).WaveParamRec) << i;
    // Keeps the largest difference found in a colour channel; the shifts 0, 8 and 16 leave alpha
    // out.
    int worst = 0;
    for (int y = 0; y < whole.Image().Height(); ++y)
      for (int x = 0; x < whole.Image().Width(); ++x)
        for (int sh = 0; sh < 24; sh += 8)
          worst = std::max(worst, std::abs(int(shrunk.Image().Pixel(x, y) >> sh & 0xFF) -
                                           int(whole.Image().Pixel(x, y) >> sh & 0xFF)));
    EXPECT_LE(worst, 24);
  }
}

TEST(ResizeProject, RescalesAmpAndDistortionOnly) {
  TProject p;
  p.Image().SetSize(800, 600);
  p.Image().Clear(0xFF102030);
  p.Mask().SetSize(800, 600);
  p.Mask().Clear(0);
  // Blue and yellow areas meet each other and the empty upper half, so a stretch that blended
  // neighbours would produce colours outside the palette.
  for (int y = 300; y < 600; ++y)
    for (int x = 0; x < 800; ++x) p.Mask().SetPixel(x, y, x < 400 ? 0x000000FFu : 0x00FFFF00u);
  for (int i = 0; i < kWaveSetCount; ++i) {
    // The presets come first, as they would otherwise overwrite the two values under test. They
    // also supply the frequency of 17 and speed of 15 that must come through unscaled.
    p.WaveParam(i).SetReaderPresets();
    p.WaveParam(i).SetAmp(6);
    p.WaveParam(i).SetDistortion(5);
  }
  ResizeProject(true, p, 1024, 768);
  for (int i = 0; i < kWaveSetCount; ++i) {
    // The factor is 1024 / 800 = 1.28, and the products are rounded to the nearest whole number,
    // one up and one down.
    EXPECT_EQ(p.WaveParam(i).Amp(), 8);         // 7.68
    EXPECT_EQ(p.WaveParam(i).Distortion(), 6);  // 6.4
    EXPECT_EQ(p.WaveParam(i).Freq(), 17);
    EXPECT_EQ(p.WaveParam(i).Speed(), 15);
  }
  // The stretched mask holds only palette colours.
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      const TColor32 c = p.Mask().Pixel(x, y);
      ASSERT_TRUE(c == 0 || c == 0x000000FFu || c == 0x00FFFF00u) << x << "," << y;
    }
  // A flat picture must keep its colour when stretched; alpha is masked out of the comparison.
  EXPECT_EQ(p.Image().Pixel(500, 400) & 0xFFFFFF, 0x102030u);
}

// A target side of zero or less leaves both the size and the wave values alone. An empty picture
// has no size to scale from and must not cause an error either.
TEST(ResizeProject, ZeroTargetOrEmptyPictureChangesNothing) {
  for (auto [w, h] : {std::pair{0, 768}, std::pair{1024, 0}, std::pair{-5, -5}}) {
    TProject p;
    p.Image().SetSize(80, 60);
    p.Mask().SetSize(80, 60);
    p.WaveParam(0).SetAmp(6);
    ResizeProject(true, p, w, h);
    EXPECT_EQ(p.Image().Width(), 80);
    EXPECT_EQ(p.WaveParam(0).Amp(), 6);
  }
  TProject empty;
  EXPECT_NO_THROW(ResizeProject(false, empty, 1024, 768));
  EXPECT_TRUE(empty.Image().Empty());
}

TEST(Project, SoundEffectCountStopsAtTheFirstGap) {
  TProject p;
  EXPECT_EQ(p.SoundEffectCount(), 0);
  p.SoundEffect[0] = {"a.wav", 1, 2, 3};
  p.SoundEffect[1] = {"b.wav", 2, 4, 0};
  p.SoundEffect[3] = {"d.wav", 0, 0, 0};
  // Slot 2 has no file name, so counting ends there and the sound in slot 3 is left out.
  EXPECT_EQ(p.SoundEffectCount(), 2);
  p.ClearSound();
  // ClearSound empties the names of the counted sounds but keeps their option and delays. The
  // entry beyond the gap is not touched.
  EXPECT_EQ(p.SoundEffect[0], (TSoundRec{"", 1, 2, 3}));
  EXPECT_EQ(p.SoundEffect[1], (TSoundRec{"", 2, 4, 0}));
  EXPECT_EQ(p.SoundEffect[3].SoundFile, "d.wav");
  // With every slot filled there is no gap to stop at, so the count must end at the table's size.
  for (auto& s : p.SoundEffect) s.SoundFile.assign(1, 'x');
  EXPECT_EQ(p.SoundEffectCount(), 8);
}

// A bare file name is looked up in the common sounds folder. A name with a drive letter or a
// separator comes back unchanged, even a relative one like sub/sea.wav.
TEST(Project, GetSoundFile) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(TProject::GetSoundFile("sea.wav"), "/data/home/Quorvane/Common/Sounds/sea.wav");
  for (const char* path : {"C:\\Waves\\sea.wav", "/usr/share/sea.wav", "C:sea.wav", "sub/sea.wav"})
    EXPECT_EQ(TProject::GetSoundFile(path), path);
  // A variable that was not set is removed again rather than left empty. The checks above are
  // EXPECTs, so a failing one still reaches this line.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

// The repair depends on the weather type: type 1 fills a zero in the fourth and sixth fields, type
// 2 in the sixth alone, and type 0 is left entirely zero.
TEST(Project, WeatherRepairsOfOlderFiles) {
  struct TCase {
    TWeatherParamRec In, Out;
  } cases[] = {
      {{1, 100, 5, 0, 0, 0}, {1, 100, 5, 4, 0, 9}},  // snow: opacity and flake size
      {{2, 100, 5, 0, 0, 0}, {2, 100, 5, 0, 0, 6}},  // rain: opacity only
      {{1, 100, 5, 7, 0, 3}, {1, 100, 5, 7, 0, 3}},  // set values stay
      {{2, 100, 5, 30, 12, 8}, {2, 100, 5, 30, 12, 8}},
      {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In.WeatherType);
    TTempDir dir;
    TFixedPart f;
    f.Weather = c.In;
    test::WriteFile(dir / "a.zqp", f.Build().Data);
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(dir / "a.zqp")) << p.LastError();
    EXPECT_EQ(p.Weather().WeatherParamRec, c.Out);
  }
}

// The old single sound goes into the first free slot and its own field is emptied. A "no sound"
// text in any case, or an empty one, adds nothing.
TEST(Project, LegacySoundMovesIntoTheTable) {
  struct TCase {
    const char* Name;
    std::string Legacy;
    int InUse;
    int ExpectedCount;
  } cases[] = {
      {"no sound, upper", "<NO SOUND>", 2, 2}, {"no sound, mixed", "<no Sound>", 2, 2},
      {"empty", "", 2, 2},                     {"rain.wav after two", "rain.wav", 2, 3},
      {"into an empty table", "rain.wav", 0, 1}, {"table full", "rain.wav", 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TFixedPart f;
    f.LegacySound = c.Legacy;
    TBytes b = f.Build();
    for (int i = 0; i < 8; ++i) {
      // Each slot gets delays of its own, so the check below can tell that the moved sound kept
      // those of the slot it landed in.
      TSoundRec r{"", 2, 10 + i, 20 + i};
      if (i < c.InUse) r.SoundFile = {'s', static_cast<char>('0' + i), '.', 'w', 'a', 'v'};
      b.Sound(r);
    }
    test::WriteFile(dir / "a.zqp", b.Data);
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(dir / "a.zqp")) << p.LastError();
    EXPECT_EQ(p.SoundEffectCount(), c.ExpectedCount);
    EXPECT_EQ(p.SoundFileName, "");
    if (c.ExpectedCount > c.InUse) {
      // With two slots in use the sound lands in slot 2: its option becomes 0, while the delays 12
      // and 22 were already there.
      const TSoundRec& r = p.SoundEffect[static_cast<size_t>(c.InUse)];
      EXPECT_EQ(r.SoundFile, c.Legacy);
      EXPECT_EQ(r.SoundOption, 0);
      EXPECT_EQ(r.MinDelay, 10 + c.InUse);  // delays stay
      EXPECT_EQ(r.MaxDelay, 20 + c.InUse);
    }
    // A full table has no room, so the old sound is dropped and the last entry must not be
    // overwritten.
    if (c.InUse == 8) {
      EXPECT_EQ(p.SoundEffect[7].SoundFile, "s7.wav");
    }
  }
}

// Encoding a JPEG again would change its bytes, so equal files show that an unchanged picture is
// written back from the stream it was loaded from.
TEST(Project, SaveLoadSaveIsByteForByte) {
  TTempDir dir;
  TProject a;
  test::MakeFixtureProject(a);
  a.SaveToFile(dir / "1.zqp");
  TProject b;
  ASSERT_TRUE(b.LoadFromFile(dir / "1.zqp")) << b.LastError();
  EXPECT_TRUE(b.Active());
  EXPECT_TRUE(b.Saved());
  EXPECT_EQ(b.FileName, dir / "1.zqp");
  EXPECT_EQ(b.Title, a.Title);
  EXPECT_EQ(b.Description, a.Description);
  EXPECT_EQ(b.OrgWidth, 16);
  EXPECT_EQ(b.OrgHeight, 12);
  EXPECT_EQ(b.Thumbnail().Width(), 80);
  EXPECT_EQ(b.Thumbnail().Height(), 60);
  for (int i = 0; i < kWaveSetCount; ++i) EXPECT_EQ(b.WaveParam(i).WaveParamRec, a.WaveParam(i).WaveParamRec) << i;
  EXPECT_EQ(b.Weather().WeatherParamRec, a.Weather().WeatherParamRec);
  EXPECT_EQ(b.SoundEffect, a.SoundEffect);
  EXPECT_EQ(b.ExtraInfo().BuildScrFile, a.ExtraInfo().BuildScrFile);
  EXPECT_EQ(b.ExtraInfo().BuildExeMusicFile, "song.mp3");
  EXPECT_TRUE(std::equal(a.Mask().Bits(), a.Mask().Bits() + 16 * 12, b.Mask().Bits()));
  // Must stop the test when it fails, since the lines below reach into both objects.
  ASSERT_EQ(b.Objects().Count(), 2);
  EXPECT_EQ(b.Objects().Objects(0)->ObjType(), "IMG");
  EXPECT_EQ(ExtractFileName(static_cast<TImgObject*>(b.Objects().Objects(0))->Filename()), "bird.png");
  EXPECT_EQ(b.Objects().Objects(1)->ObjType(), "TXT");
  EXPECT_EQ(b.Objects().SaveAsData(), a.Objects().SaveAsData());
  b.SaveToFile(dir / "2.zqp");
  EXPECT_EQ(test::ReadFile(dir / "2.zqp"), test::ReadFile(dir / "1.zqp"));
  // A third generation shows that the result stays stable and does not merely match once.
  TProject c;
  ASSERT_TRUE(c.LoadFromFile(dir / "2.zqp"));
  c.SaveToFile(dir / "3.zqp");
  EXPECT_EQ(test::ReadFile(dir / "3.zqp"), test::ReadFile(dir / "1.zqp"));

  // A changed picture is encoded anew.
  c.Image().SetPixel(0, 0, c.Image().Pixel(0, 0) ^ 0x00808080u);
  // The flip above moves each colour channel of one pixel by 128, so writing the old stream back
  // would lose a real change.
  c.SaveToFile(dir / "4.zqp");
  EXPECT_NE(test::ReadFile(dir / "4.zqp"), test::ReadFile(dir / "1.zqp"));
}

// A stored thumbnail that is empty or does not decode is made anew from the picture at
// the next save; the picture's own stream is still written back unchanged.
TEST(Project, MissingOrBrokenThumbnailIsRebuiltOnSave) {
  TTempDir dir;
  TProject a;
  test::MakeFixtureProject(a);
  a.SaveToFile((dir / "a.zqp"));
  const std::string good = test::ReadFile((dir / "a.zqp"));
  // magic, counted title, counted description, then the counted thumbnail
  const size_t thumbAt = 8 + 4 + a.Title.size() + 4 + a.Description.size();
  // The thumbnail's length is read from the file itself, so the splice does not depend on how
  // large the encoder made it.
  const size_t thumbLen = static_cast<size_t>(GetLE32(reinterpret_cast<const uint8_t*>(good.data() + thumbAt)));
  TFileLoader original;
  // TFileLoader gives access to the stored JPEG streams, which a loaded project would show only as
  // pixels.
  original.LoadFromFile((dir / "a.zqp"));
  const struct {
    const char* Name;
    std::string Thumb;
  } cases[] = {
      {"empty", ""},
      {"not a JPEG", "no picture here"},
      {"cut inside its header", original.ThumbnailJpeg().substr(0, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes b;
    // Keeps all bytes before the thumbnail and all after it, skipping its 4-byte count and its
    // data. Text writes a new count that fits the replacement.
    b.Raw(good.substr(0, thumbAt)).Text(c.Thumb).Raw(good.substr(thumbAt + 4 + thumbLen));
    test::WriteFile((dir / "b.zqp"), b.Data);
    TProject p;
    // A bad thumbnail is no reason to refuse the file; the picture must still load.
    ASSERT_TRUE(p.LoadFromFile((dir / "b.zqp"))) << p.LastError();
    EXPECT_EQ(p.Image().Width(), 16);
    p.SaveToFile((dir / "c.zqp"));
    TFileLoader r;
    r.LoadFromFile((dir / "c.zqp"));
    TBitmap32 t;
    r.GetThumbnail(t);
    EXPECT_EQ(t.Width(), kThumbnailWidth);
    EXPECT_EQ(t.Height(), kThumbnailHeight);
    EXPECT_EQ(r.ImageJpeg(), original.ImageJpeg());
  }
}

// A project that never had a picture must survive a save and a load, with picture and mask still
// empty and all amplitudes at zero.
TEST(Project, NewProjectSavesAndLoads) {
  TTempDir dir;
  TProject p;
  p.SaveToFile(dir / "new.zqp");
  TProject q;
  ASSERT_TRUE(q.LoadFromFile(dir / "new.zqp")) << q.LastError();
  EXPECT_TRUE(q.Image().Empty());
  EXPECT_TRUE(q.Mask().Empty());
  for (int i = 0; i < kWaveSetCount; ++i) EXPECT_EQ(q.WaveParam(i).Amp(), 0);
}

// The mask must have the picture's size: another one is a corrupt file (refused, see
// uHostileProject_test), an absent one (0 x 0) is no water under the whole picture.
TEST(Project, MaskOfAnotherSizeIsRefusedAnAbsentOneIsNoWater) {
  TTempDir dir;
  TFixedPart f;
  // After the two sizes, each word is ten times the run length plus a colour number: 11 is one
  // pixel of colour 1, 13 one pixel of colour 3.
  f.MaskWords = {2, 1, 11, 13};  // 2 x 1 under a 4 x 3 picture
  test::WriteFile(dir / "a.zqp", f.Build().Data);
  TProject p;
  ASSERT_FALSE(p.LoadFromFile(dir / "a.zqp"));
  EXPECT_EQ(p.LastError(), "mask: mask size 2 x 1 is not the picture's 4 x 3");
  f.MaskWords = {0, 0};
  test::WriteFile(dir / "b.zqp", f.Build().Data);
  // The same project object is used again, so a refused load must not stand in the way of the next
  // one.
  ASSERT_TRUE(p.LoadFromFile(dir / "b.zqp")) << p.LastError();
  // The absent mask is replaced by a blank one of 4 x 3, so code reading the mask under a picture
  // pixel finds one there.
  EXPECT_EQ(p.Mask().Width(), 4);
  EXPECT_EQ(p.Mask().Pixel(3, 2), 0u);
}

TEST(Project, WrongMagicFailsQuietlyButTheHeaderLoads) {
  TTempDir dir;
  TBytes b = TFixedPart{}.Build();
  // Only the case of one letter in the magic changes. The full load compares it exactly, while the
  // header load accepts the file.
  b.Data[1] = 'q';
  test::WriteFile(dir / "a.zqp", b.Data);
  TMessageCatcher catcher;
  TProject p;
  EXPECT_FALSE(p.LoadFromFile(dir / "a.zqp"));
  EXPECT_EQ(p.LastError(), "Incorrect Project File!");
  EXPECT_FALSE(p.Active());
  EXPECT_TRUE(p.LoadHeaderFromFile(dir / "a.zqp"));
  EXPECT_TRUE(p.Active());
  EXPECT_EQ(p.Title, "T");
  EXPECT_EQ(p.Thumbnail().Width(), 80);
  // The header load stops at the title, description and thumbnail and leaves the picture empty.
  EXPECT_TRUE(p.Image().Empty());
  // A failed LoadFromFile leaves it to the caller to show LastError; LoadHeaderFromFile shows its
  // own message, as the next test checks.
  EXPECT_TRUE(catcher.Messages.empty());
}

TEST(Project, HeaderErrorIsShown) {
  TTempDir dir;
  TBytes b;
  // Eight bytes stand in for the magic, then a title of 1000 bytes is announced with a single byte
  // left.
  b.Raw("NOTAPROJ").Int(1000).Raw("x");
  // The name holds the single byte E9, which is not valid UTF-8. The file is opened by its raw
  // name, but the message must show the letter as the UTF-8 pair C3 A9.
  const std::string name = dir / "caf\xE9.zqp";
  test::WriteFile(name, b.Data);
  TMessageCatcher catcher;
  TProject p;
  EXPECT_FALSE(p.LoadHeaderFromFile(name));
  ASSERT_EQ(catcher.Messages.size(), 1u);
  EXPECT_EQ(catcher.Messages[0], "File: " + dir / "caf\xC3\xA9.zqp" + "\r\n" + p.LastError());
  EXPECT_NE(p.LastError().find("title count 1000 exceeds the remaining 1 bytes"), std::string::npos);
}

// A valid file cut short at every length: the fixed part refuses, the tail loads with
// defaults; nothing crashes.
TEST(Project, TruncatedAtEveryOffset) {
  TTempDir dir;
  TProject a;
  test::MakeFixtureProject(a);
  a.SaveToFile(dir / "full.zqp");
  const std::string full = test::ReadFile(dir / "full.zqp");
  // End of the weather record: 8 magic, then counted fields up to the weather.
  TProject ref;
  ASSERT_TRUE(ref.LoadFromFile(dir / "full.zqp"));
  // Subtracts what follows the weather record: eight sound records of 268 bytes, the counted
  // object text, the counted extra text, and a count with four records of 32 bytes.
  const size_t tail = full.size() - (8 * 268 + 4 + ref.Objects().SaveAsData().size() + 4 +
                                     ref.ExtraInfo().ToText().size() + 4 + 4 * 32);
  for (size_t n = 0; n < full.size(); ++n) {
    test::WriteFile(dir / "cut.zqp", full.substr(0, n));
    TProject p;
    const bool ok = p.LoadFromFile(dir / "cut.zqp");
    // Below this point a needed field is cut, so the load must fail and give a reason. From here
    // on, including a file that ends right after the weather record, it must succeed.
    if (n < tail) {
      ASSERT_FALSE(ok) << n;
      ASSERT_FALSE(p.LastError().empty()) << n;
    } else {
      ASSERT_TRUE(ok) << n << ": " << p.LastError();
    }
  }
}

TEST(Project, OnlyRegularFilesAreRead) {
  TTempDir dir;
  // Opening a pipe for reading normally waits for a writer, so a missing check would hang the test
  // rather than fail it.
  ASSERT_EQ(mkfifo((dir / "pipe.zqp").c_str(), 0600), 0);
  TProject p;
  EXPECT_FALSE(p.LoadFromFile(dir / "pipe.zqp"));  // no writer: must not block
  EXPECT_EQ(p.LastError(), "not a regular file");
  // An empty name gives the folder itself, which is not a regular file either.
  EXPECT_FALSE(p.LoadFromFile(dir / ""));
  EXPECT_FALSE(p.LoadFromFile(dir / "missing.zqp"));
  EXPECT_NE(p.LastError().find("cannot open"), std::string::npos);
}

TEST(Project, InsertImageFromFile) {
  TTempDir dir;
  TBitmap32 src(6, 4);
  src.Clear(0xFF336699);
  const std::string jpeg = EncodeJpeg(src, 95);
  test::WriteFile(dir / "pic.jpg", jpeg);
  TProject p;
  // The mask is given a size unlike the picture's, so the test can tell whether it was kept or
  // made anew.
  p.Mask().SetSize(2, 2);
  p.InsertImageFromFile(dir / "pic.jpg", false);
  EXPECT_TRUE(p.Active());
  EXPECT_FALSE(p.Saved());
  EXPECT_EQ(p.Image().Width(), 6);
  EXPECT_EQ(p.OrgHeight, 4);
  EXPECT_EQ(p.Mask().Width(), 2);  // kept without the flag
  p.InsertImageFromFile(dir / "pic.jpg", true);
  // With the flag set, the mask is made anew at the picture's 6 x 4 and holds no water.
  EXPECT_EQ(p.Mask().Width(), 6);
  EXPECT_EQ(p.Mask().Pixel(5, 3), 0u);
  // The signature is right but what follows is not a PNG, so the file is taken for one and fails
  // while decoding. The error must reach the caller.
  test::WriteFile(dir / "bad.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_THROW(p.InsertImageFromFile(dir / "bad.png", true), ELumiError);
  EXPECT_FALSE(p.Saved());
}

// Save and the catalogue. The catalogue is the studio's file in the common folder, which
// each test points at a folder of its own.
class ProjectCatalog : public ::testing::Test {
protected:
  // Gives an empty string when there is no catalogue file, which the tests use to show that none
  // was written.
  std::string CatalogText() const { return test::ReadFile(Dir / "Quorvane/Common/Driftmere.ini"); }
  TTempDir Dir;
  // Must stay below Dir: members are initialised in the order they are declared, and this one
  // needs the folder's path.
  test::TEnvGuard Data{"XDG_DATA_HOME", Dir.Path()};
};

TEST_F(ProjectCatalog, SaveWritesTheFileAndCataloguesItWhenAsked) {
  struct Case {
    const char* name;
    bool added;
    std::string catalog;
  } cases[] = {
      {"not catalogued", false, ""},
      {"catalogued", true, "[CATALOG]\r\n" + Dir / "p.zqp" + "=\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so a catalogue left by an earlier case must go before the next
    // one starts.
    std::remove((Dir / "Quorvane/Common/Driftmere.ini").c_str());
    TProject p;
    test::MakeFixtureProject(p);
    p.FileName = Dir / "p.zqp";
    p.AddedToCatalog = c.added;
    // Save writes to FileName and then adds the path to the catalogue if AddedToCatalog is set.
    // The entry is the path as key with an empty value.
    p.Save();
    EXPECT_TRUE(p.Saved());
    TProject back;
    EXPECT_TRUE(back.LoadFromFile(Dir / "p.zqp"));
    EXPECT_EQ(back.Title, p.Title);
    EXPECT_EQ(CatalogText(), c.catalog);
  }
}

// Without a name there is nowhere to write, so Save returns without an error. The folder must stay
// empty, with no catalogue either, although cataloguing was asked for.
TEST_F(ProjectCatalog, SaveWithoutAFileNameDoesNothing) {
  TProject p;
  test::MakeFixtureProject(p);
  p.AddedToCatalog = true;
  p.Save();
  EXPECT_FALSE(p.Saved());
  EXPECT_EQ(test::ListDir(Dir.Path()), std::vector<std::string>{});
}

TEST_F(ProjectCatalog, AnUnsavedProjectIsRefused) {
  TProject p;
  p.FileName = Dir / "p.zqp";
  try {
    // Having a file name is not enough: the project must have been saved or loaded, or the
    // catalogue could list a file that does not exist.
    p.AddToCatalog();
    FAIL() << "no error";
  } catch (const ELumiError& e) {
    EXPECT_STREQ(e.what(), "Not saved yet");
  }
  EXPECT_EQ(CatalogText(), "");
  // A failed save leaves the project unsaved and the catalogue alone.
  test::MakeFixtureProject(p);
  // The folder does not exist, so writing fails. The catalogue must be reached only after a
  // successful write, hence no entry.
  p.FileName = Dir / "missing/p.zqp";
  p.AddedToCatalog = true;
  EXPECT_ANY_THROW(p.Save());
  EXPECT_FALSE(p.Saved());
  EXPECT_EQ(CatalogText(), "");
}

TEST_F(ProjectCatalog, ALoadedProjectIsAddedToTheCatalogueBesideWhatItHeld) {
  // The file starts with a foreign section and an older entry with a value, and both must still be
  // there afterwards.
  Dir.MakeFile("Quorvane/Common/Driftmere.ini", "[CONFIG]\r\nSPEED=75\r\n[CATALOG]\r\n/old.zqp=1\r\n");
  TProject p;
  test::MakeFixtureProject(p);
  p.SaveToFile(Dir / "p.zqp");
  ASSERT_TRUE(p.LoadFromFile(Dir / "p.zqp"));
  p.AddToCatalog();
  // The new path comes after the old one in the same section. Rewriting also ends each section
  // with an empty line, which the file did not have before.
  EXPECT_EQ(CatalogText(), "[CONFIG]\r\nSPEED=75\r\n\r\n[CATALOG]\r\n/old.zqp=1\r\n" + Dir / "p.zqp" + "=\r\n\r\n");
}

}  // namespace
}  // namespace lumi
