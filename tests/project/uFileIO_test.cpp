/*
 * Checks that project files are read and written byte for byte as laid down, and that damaged ones
 * are handled predictably. Most reader tests build a file with TFixedPart and TBytes, save it in a
 * temporary folder, load it with TFileLoader and then fetch the parts through its getters. The
 * file has two halves with different rules: damage in the fixed part, which ends with the weather,
 * refuses the load, while damage in the tail behind it only ends the reading. The saver tests run
 * the other way, comparing the output with bytes built by hand or loading it again.
 */
#include "project/uFileIO.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/uByteIO.h"

#include "core/uErrors.h"
#include "project/uProject_support.h"
#include "support/uTestProject.h"

namespace lumi {
namespace {

using test::TBytes;
using test::TFixedPart;
using test::TTempDir;

// The amplitude tells one record from another, while the other fields hold fixed values that are
// mostly different, so fields stored in each other's place tend to show up in a comparison.
TWaveParamRec Rec(int32_t amp, bool mirror = false) {
  TWaveParamRec r;
  r.FAmp = amp;
  r.FFreq = 11;
  r.FSpeed = 12;
  r.FDirection = 3;
  r.FHorizontal = true;
  r.FRemainder = 180;
  r.FDistortion = 2;
  r.FMirror = mirror;
  return r;
}

// The values a wave set has after loading when the file holds no record for it.
TWaveParamRec Presets() {
  TWaveParam p;
  p.SetReaderPresets();
  return p.WaveParamRec;
}

TEST(SoundRec, LayoutIs268BytesWithCountedName) {
  uint8_t b[kSoundRecSize];
  // The record is filled with a non-zero byte beforehand, so the zeros expected after the name
  // prove that WriteSoundRec clears the whole name field.
  std::memset(b, 0xAA, sizeof b);
  WriteSoundRec({"rain.wav", 1, 5, 20}, b);
  // The layout is one length byte, 255 bytes for the name and three four-byte numbers at 256, 260
  // and 264, which makes 268. "rain.wav" fills bytes 1 to 8.
  EXPECT_EQ(b[0], 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 1), 8), "rain.wav");
  for (int i = 9; i < 256; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[256], 1);
  EXPECT_EQ(b[260], 5);
  EXPECT_EQ(b[264], 20);
  // Bytes after the name mean nothing to a reader.
  b[100] = 'x';
  EXPECT_EQ(ReadSoundRec(b), (TSoundRec{"rain.wav", 1, 5, 20}));
  // Names longer than 255 bytes are cut.
  WriteSoundRec({std::string(300, 'n'), 0, 0, 0}, b);
  // 255 is both the room in the name field and the most that its single length byte can state.
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(ReadSoundRec(b).SoundFile, std::string(255, 'n'));
}

struct TLoaded {
  TFileLoader R;
  TArrWaveParam Refs{};
  TWaveParam Sets[8];
  TArrSound Sounds{};
  void Take() {
    // GetParam delivers the wave sets through these pointers. They point into this same object, so
    // they must be set before the call and do not hold for a copy of it. Take is meant to follow a
    // successful load.
    for (int i = 0; i < 8; ++i) Refs[static_cast<size_t>(i)] = &Sets[i];
    R.GetParam(Refs);
    R.GetSoundEffect(Sounds);
  }
};

TEST(FileLoader, FileEndingAfterTheWeatherHasAnEmptyTail) {
  TTempDir dir;
  TFixedPart f;
  for (int i = 0; i < 4; ++i) f.Waves[i] = Rec(i + 1);
  f.Weather = {1, 100, 5, 0, 0, 0};
  test::WriteFile(dir / "a.zqp", f.Build().Data);
  TLoaded l;
  l.R.LoadFromFile(dir / "a.zqp");
  l.Take();
  // The four sets of the first group come from the fixed part. The other four belong to the
  // missing tail and take the presets.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l.Sets[i].WaveParamRec, Rec(i + 1));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(l.Sets[i].WaveParamRec, Presets()) << i;
  for (const auto& s : l.Sounds) EXPECT_EQ(s, TSoundRec{});
  EXPECT_EQ(l.R.ObjData(), "");
  EXPECT_EQ(l.R.ExtraInfo(), "");
  TWeatherParam w;
  l.R.GetWeather(w);
  EXPECT_EQ(w.WeatherParamRec, (TWeatherParamRec{1, 100, 5, 0, 0, 0}));
  TBitmap32 img, mask, thumb;
  l.R.GetImage(img);
  l.R.GetMask(mask);
  l.R.GetThumbnail(thumb);
  EXPECT_EQ(img.Width(), 4);
  EXPECT_EQ(img.Height(), 3);
  EXPECT_EQ(img.Pixel(0, 0) >> 24, 0xFFu);
  EXPECT_EQ(mask.Pixel(3, 2), 0x000000FFu);
  EXPECT_EQ(thumb.Width(), 80);
  EXPECT_EQ(thumb.Height(), 60);
}

// A bundle's project is read where it lies, bounded by its stored length; the picture
// field keeps its JPEG stream up to the end marker and the mask drops runs of no pixels,
// the rest of each field skipped unread.
TEST(FileLoader, AProjectInsideAnotherFileIsReadInPlaceAndOnlyAsFarAsItsStreams) {
  TTempDir dir;
  test::TProjectBytes p;
  const std::string jpeg = test::JpegClaiming(4, 3);
  // The field's stored length covers the padding and the junk too, so the weather behind it is
  // found only if the reader skips by that length and not by the end of the JPEG stream.
  p.Picture = jpeg + std::string(5000, '\0') + "junk after the stream";
  // After width and height, each word is ten times a pixel count plus a code from 0 to 9. 5 + 10 *
  // 12 is 12 pixels of code 5, exactly the 4 x 3 area; 0 and 9 stand for no pixels and are
  // dropped.
  p.MaskWords = {4, 3, 0, 0, 5 + 10 * 12, 0, 9};
  const std::string project = p.Build();
  // The bytes behind the project begin with the same magic, so only the length passed in tells
  // where the project ends.
  const std::string before(777, 'x'), after = "ZQ060697 and more that is not the project";
  test::WriteFile(dir / "carrier", before + project + after);
  TFileLoader r;
  r.LoadFromFile(dir / "carrier", static_cast<int64_t>(before.size()), static_cast<int64_t>(project.size()));
  EXPECT_EQ(r.Title(), "T");
  EXPECT_EQ(r.ImageJpeg(), jpeg);
  EXPECT_EQ(r.MaskData(), (TDynIntArray{4, 3, 5 + 10 * 12}));
  int w = 0, h = 0;
  r.GetImageSize(w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  // The window ends the project as the file's end would: one byte short cuts the weather.
  TFileLoader cut;
  EXPECT_THROW(cut.LoadFromFile(dir / "carrier", static_cast<int64_t>(before.size()),
                                static_cast<int64_t>(project.size()) - 1),
               ELumiError);
}

TEST(FileLoader, WaveGroupCounts) {
  struct TCase {
    const char* Name;
    // Stored but not obeyed: four records are read whether it says 0, 9 or -3.
    int32_t Group1Count;
    int32_t Group2Count;
    int Group2Written;   // records present in the file
    int Group2Expected;  // sets 4.. that take a record
  } cases[] = {
      {"standard", 4, 4, 4, 4},
      {"group 1 count ignored (0)", 0, 4, 4, 4},
      {"group 1 count ignored (9)", 9, 4, 4, 4},
      {"group 1 count ignored (negative)", -3, 4, 4, 4},
      {"group 2 count 2", 4, 2, 2, 2},
      {"group 2 count 6: first four read, rest ignored", 4, 6, 6, 4},
      {"group 2 count negative", 4, -1, 0, 0},
      {"group 2 count 4 but file ends after one", 4, 4, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TFixedPart f;
    f.WaveGroup1Count = c.Group1Count;
    for (int i = 0; i < 4; ++i) f.Waves[i] = Rec(i + 1);
    TBytes b = f.Build();
    for (int i = 0; i < 8; ++i) b.Sound({});
    // The two empty texts are the object data and the extra information, which stand between the
    // sounds and the second wave group.
    b.Text("").Text("").Int(c.Group2Count);
    for (int i = 0; i < c.Group2Written; ++i) b.Wave(Rec(50 + i, true));
    test::WriteFile(dir / "a.zqp", b.Data);
    TLoaded l;
    ASSERT_NO_THROW(l.R.LoadFromFile(dir / "a.zqp"));
    l.Take();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.Sets[i].WaveParamRec, Rec(i + 1)) << i;
    // Set i takes record i - 4 of the second group. A count of 2 therefore fills sets 4 and 5 and
    // leaves 6 and 7 with the presets, and so does any set whose record the file ends before.
    for (int i = 4; i < 8; ++i)
      EXPECT_EQ(l.Sets[i].WaveParamRec, i - 4 < c.Group2Expected ? Rec(50 + i - 4, true) : Presets()) << i;
    TBitmap32 mask;
    l.R.GetMask(mask);  // the mask words follow group 1 directly, whatever its count
    EXPECT_EQ(mask.Width(), 4);
  }
}

TEST(FileLoader, TailKeepsWhatWasReadBeforeDamage) {
  TTempDir dir;
  TBytes b = TFixedPart{}.Build();
  for (int i = 0; i < 8; ++i) b.Sound({i == 0 ? "a.wav" : "", i, 0, 0});
  // The count promises 1000 bytes and five follow. In the fixed part this would refuse the file;
  // here the text stays empty, and the sounds and object data read earlier are kept.
  b.Text("[Object0]").Int(1000).Raw("short");  // build-options count past the end
  test::WriteFile(dir / "a.zqp", b.Data);
  TLoaded l;
  ASSERT_NO_THROW(l.R.LoadFromFile(dir / "a.zqp"));
  l.Take();
  EXPECT_EQ(l.Sounds[0].SoundFile, "a.wav");
  EXPECT_EQ(l.Sounds[7].SoundOption, 7);
  EXPECT_EQ(l.R.ObjData(), "[Object0]");
  EXPECT_EQ(l.R.ExtraInfo(), "");
  EXPECT_EQ(l.Sets[4].WaveParamRec, Presets());
}

TEST(FileLoader, MagicMustMatchExactly) {
  for (const char* magic : {"zq060697", "ZQ060698", "ZQ06069", "XXXXXXXX", ""}) {
    SCOPED_TRACE(magic);
    TTempDir dir;
    TBytes b = TFixedPart{}.Build();
    // A magic shorter than eight bytes also moves the rest of the file forward, so the fields no
    // longer lie where a reader looks for them. That is why the header check below runs only for
    // the eight-byte ones.
    b.Data.replace(0, 8, magic);
    test::WriteFile(dir / "a.zqp", b.Data);
    TFileLoader r;
    try {
      r.LoadFromFile(dir / "a.zqp");
      ADD_FAILURE() << "accepted";
    } catch (const ELumiError& e) {
      EXPECT_STREQ(e.what(), "Incorrect Project File!");
    }
    // The header reader does not compare the magic.
    TFileLoader h;
    if (std::string(magic).size() == 8) {
      ASSERT_NO_THROW(h.LoadHeader(dir / "a.zqp"));
      EXPECT_EQ(h.Title(), "T");
      TBitmap32 t;
      h.GetThumbnail(t);
      EXPECT_EQ(t.Width(), 80);
    }
  }
}

// Every count of the fixed part, corrupted: the load is refused with a message naming the
// field, never a crash or a huge allocation.
TEST(FileLoader, CorruptCountsAreRefused) {
  const TBytes good = TFixedPart{}.Build();
  const size_t thumbLen = test::ThumbJpeg().size();
  // The magic takes 8 bytes, and title and description are each a four-byte count plus one
  // character, which puts the counts at 8, 13 and 18.
  const size_t titleAt = 8, descAt = 8 + 4 + 1, thumbAt = descAt + 4 + 1;
  // Behind the thumbnail come the four-byte wave count and four records of 32 bytes. The mask then
  // has its word count, width, height and one run, at maskAt, + 4, + 8 and + 12.
  const size_t maskAt = thumbAt + 4 + thumbLen + 4 + 4 * 32;
  const size_t picAt = maskAt + 4 + 3 * 4;
  struct TCase {
    const char* Name;
    size_t Offset;
    int32_t Value;
    // An empty text is found in any message, so those cases only require that the file is refused.
    // In the run cases, 131 means 13 pixels for a mask of 4 x 3 = 12.
    const char* Message;  // part of the message
  } cases[] = {
      {"title count huge", titleAt, 0x7FFFFFFF, "title count 2147483647 exceeds the remaining"},
      {"title count negative", titleAt, -1, "title count -1 is negative"},
      {"description count huge", descAt, 1 << 30, "description count"},
      {"thumbnail count huge", thumbAt, 0x10000000, "thumbnail count"},
      {"thumbnail count short", thumbAt, 10, ""},
      {"mask word count huge", maskAt, 0x40000000, "mask word count 1073741824 exceeds the remaining"},
      {"mask word count 1", maskAt, 1, "mask word count 1 is below 2"},
      {"mask word count negative", maskAt, -5, "below 2"},
      {"mask width huge", maskAt + 4, 0x7FFFFFFF, "mask"},
      {"mask height 0 with a run", maskAt + 8, 0, "mask run"},
      {"mask run past the end", maskAt + 12, 131, "past the last"},
      {"mask run negative", maskAt + 12, -121, "negative"},
      {"picture count huge", picAt, 0x7FFFFFF0, "picture count"},
      {"picture count negative", picAt, -100, "picture count -100 is negative"},
      {"picture count short", picAt, 20, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TBytes b = good;
    PutLE32(reinterpret_cast<uint8_t*>(&b.Data[c.Offset]), c.Value);
    test::WriteFile(dir / "a.zqp", b.Data);
    TFileLoader r;
    try {
      r.LoadFromFile(dir / "a.zqp");
      // The getters are called inside the try as well, so damage that shows only when a picture is
      // decoded also counts as a refusal.
      TBitmap32 m, i, t;
      r.GetMask(m);
      r.GetImage(i);
      r.GetThumbnail(t);
      ADD_FAILURE() << "accepted";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(FileSaver, WritesTheDocumentedLayout) {
  TTempDir dir;
  TWaveParam sets[8];
  TArrWaveParam refs{};
  for (int i = 0; i < 8; ++i) {
    sets[i].WaveParamRec = Rec(i);
    refs[static_cast<size_t>(i)] = &sets[i];
  }
  TBitmap32 mask(2, 2);
  // Three pixels of one colour and then one of another make two runs, expected below as 31 (3
  // pixels of code 1) and 13 (1 pixel of code 3). With width and height the mask has four words.
  mask.Bits()[0] = mask.Bits()[1] = mask.Bits()[2] = 0x000000FF;
  mask.Bits()[3] = 0x00FF0000;
  TWeatherParam w;
  w.WeatherParamRec = {2, 1, 2, 3, 4, 5};
  TArrSound s{};
  s[0] = {"x.wav", 1, 2, 3};
  TAnimObjects objs;
  TFileSaver saver;
  saver.SetMask(mask);
  // The strings are not JPEG data, yet they must reach the file unchanged: the picture behind the
  // mask, the thumbnail right after the description.
  saver.SetEncodedImage("PIC", "TH");
  saver.SetParam(refs);
  saver.SetWeather(w);
  saver.SetSoundEffect(s);
  saver.SetObjects(&objs);
  saver.SetOtherInfo("opts");
  saver.Title = "ab";
  saver.Description = "";
  saver.SoundFileName = "old.wav";
  saver.SaveToFile(dir / "a.zqp");

  TBytes e;
  e.Raw("ZQ060697").Text("ab").Text("").Text("TH").Int(4);
  for (int i = 0; i < 4; ++i) e.Wave(Rec(i));
  e.Int(4).Int(2).Int(2).Int(31).Int(13).Text("PIC").Text("old.wav").Weather(w.WeatherParamRec);
  for (const auto& r : s) e.Sound(r);
  e.Text("").Text("opts").Int(4);
  for (int i = 4; i < 8; ++i) e.Wave(Rec(i));
  EXPECT_EQ(test::ReadFile(dir / "a.zqp"), e.Data);
}



TEST(FileSaver, PictureAndThumbnailAreBaselineJfif) {
  TTempDir dir;
  TBitmap32 pic(200, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 200; ++x) pic.SetPixel(x, y, x < 100 ? 0xFFFF0000u : 0xFF0000FFu);
  TWaveParam sets[8];
  TArrWaveParam refs{};
  for (int i = 0; i < 8; ++i) refs[static_cast<size_t>(i)] = &sets[i];
  TFileSaver saver;
  saver.SetImage(pic);
  saver.SetParam(refs);
  saver.SaveToFile(dir / "a.zqp");
  TFileLoader r;
  r.LoadFromFile(dir / "a.zqp");
  for (const std::string* jpeg : {&r.ImageJpeg(), &r.ThumbnailJpeg()}) {
    ASSERT_GT(jpeg->size(), 20u);
    EXPECT_EQ(jpeg->substr(0, 4), "\xFF\xD8\xFF\xE0");  // SOI, APP0
    // The explicit length keeps the zero byte that ends the JFIF identifier.
    EXPECT_EQ(jpeg->substr(6, 5), std::string("JFIF\0", 5));
    EXPECT_NE(jpeg->find("\xFF\xC0"), std::string::npos);  // baseline frame
    EXPECT_EQ(jpeg->find("\xFF\xC2"), std::string::npos);  // not progressive
  }
  TBitmap32 img, thumb;
  r.GetImage(img);
  r.GetThumbnail(thumb);
  EXPECT_EQ(img.Width(), 200);
  EXPECT_EQ(img.Height(), 50);
  // The whole picture squeezed into 80 x 60: red on the left half, blue on the right.
  ASSERT_EQ(thumb.Width(), 80);
  ASSERT_EQ(thumb.Height(), 60);
  // JPEG is lossy, so the colours are tested against a threshold and not for equality, at columns
  // 10 and 70, well away from the colour edge near column 40.
  EXPECT_GT((thumb.Pixel(10, 30) >> 16) & 0xFF, 200u);
  EXPECT_GT(thumb.Pixel(70, 30) & 0xFF, 200u);
  EXPECT_EQ(thumb.Pixel(70, 30) >> 24, 0xFFu);
}

}  // namespace
}  // namespace lumi
