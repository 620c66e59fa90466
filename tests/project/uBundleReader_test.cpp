// Locating and extracting the bundle appended to a program file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "project/uProject_support.h"
#include "support/uTestFullDisk.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uPaths.h"
#include "core/uTempDir.h"
#include "project/uBundleReader.h"
#include "project/uZQProject.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// The search exactly as the format's documentation describes it: 1001-byte chunks, a match
// position k from 1, a byte counter c, and a mismatching byte that is not tried again.
bool ReferenceLocate(const std::string& path, int64_t& P) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The text is kept in plain form and raised by one only in the comparison, so this constant does
  // not itself put the searched bytes into the binary.
  const std::string text = "{ZQRESROURCE}";
  uint8_t buf[1001];
  int k = 1;
  int64_t c = 0;
  size_t got;
  // k lives outside this loop, so a match begun in one chunk carries on in the next. With 995
  // bytes in front, the marker covers offsets 995 to 1007 and crosses the chunk end at 1001.
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    for (size_t i = 0; i < got; ++i) {
      uint8_t b = buf[i];
      c = c + 1;
      // k counts from 1, so byte k of the marker is text[k - 1] plus one: the search begins by
      // waiting for '{' + 1, which is '|'.
      if (b == static_cast<uint8_t>(static_cast<uint8_t>(text[static_cast<size_t>(k - 1)]) + 1)) {
        if (k == 13) {
          // c already counts the marker's last byte, so P is the zero-based offset of the byte
          // after the marker, where the file count is stored. A marker behind 50 bytes of filler
          // gives P = 63.
          P = c;
          std::fclose(f);
          return true;
        }
        k = k + 1;
      } else {
        // The byte that broke the match is not compared with the marker's first byte. For '|' '|'
        // followed by the rest of the marker, the second '|' resets k and is spent, so that marker
        // is missed. LocateBundle must miss it too.
        k = 1;
      }
    }
  }
  std::fclose(f);
  return false;
}

struct LocateCase {
  const char* name;
  // Builds the file's bytes only when the case runs, so the many cases of about 1 MiB are not held
  // in memory together.
  std::function<Bytes()> make;
};

Bytes Filler(size_t n, uint8_t v = 0x55) { return Bytes(n, v); }
// Gives the first k bytes of the marker. One byte makes the doubled start; twelve bytes make a
// match that fails at the last step.
Bytes PartialMarker(size_t k) {
  Bytes m = MarkerBytes();
  return Bytes(m.begin(), m.begin() + static_cast<ptrdiff_t>(k));
}

}  // namespace

TEST(LocateBundle, WorkedCasesAgreeWithTheDocumentedSearch) {
  constexpr size_t kBig = 1 << 20;  // the reader's block size; markers straddle it below
  const Bytes m = MarkerBytes();
  // Two cases expect a marker to be missed. After a 12-byte partial marker the search waits for
  // the 13th byte, gets the '|' of the full marker instead and drops it, so the full marker behind
  // it is not found.
  std::vector<LocateCase> cases = {
      {"marker twice, first wins", [&] { return Cat({Filler(50), m, Le32(7), Filler(20), m, Le32(9)}); }},
      {"split across a 1001 chunk", [&] { return Cat({Filler(995), m, Le32(1)}); }},
      {"doubled first byte is passed over",
       [&] { return Cat({Filler(10), PartialMarker(1), m, Le32(3), Filler(5), m, Le32(4)}); }},
      {"doubled first byte, no later marker", [&] { return Cat({Filler(10), PartialMarker(1), m, Le32(3)}); }},
      {"partial marker then a full one", [&] { return Cat({PartialMarker(12), m, Le32(2)}); }},
      {"marker at offset 0", [&] { return Cat({m, Le32(0)}); }},
      {"no marker", [&] { return Cat({Filler(3000), PartialMarker(12)}); }},
      {"empty file", [&] { return Bytes(); }},
  };
  // Moves the marker over the block boundary one byte at a time: j = 0 starts it exactly on the
  // boundary, j = 1 to 12 split it, j = 13 ends it on the boundary and j = 14 ends it one byte
  // earlier.
  for (size_t j = 0; j <= 14; ++j) {
    // j is captured by value because the lambda runs in the later loop, when this j no longer
    // exists; m outlives the lambdas and can be taken by reference.
    cases.push_back({"straddles the big block", [&, j] { return Cat({Filler(kBig - j), m, Le32(5)}); }});
    // The doubled byte spoils the marker after it, so the expected hit is the second marker. At j
    // = 1 the doubled byte is the last of the block and the spoiled marker opens the next one, so
    // the reset has to work across blocks.
    cases.push_back({"doubled first byte at the big block",
                     [&, j] { return Cat({Filler(kBig - j), PartialMarker(1), m, Le32(5), m, Le32(6)}); }});
  }
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "prog";
    Bytes data = c.make();
    WriteFile(path, data);
    int64_t refP = -1, P = -1;
    int32_t N = -1;
    bool refFound = ReferenceLocate(path, refP);
    ASSERT_EQ(LocateBundle(path, P, N), refFound);
    if (refFound) {
      EXPECT_EQ(P, refP);
      // The count is the little-endian 32-bit number at P, read here straight from the bytes that
      // were written.
      EXPECT_EQ(N, GetLE32(reinterpret_cast<const uint8_t*>(data.data()) + P));
    }
  }
}

TEST(LocateBundle, RandomAndAdversarialInputsAgreeWithTheDocumentedSearch) {
  // Alphabet of marker bytes and one stranger, so partial matches are frequent.
  const Bytes m = MarkerBytes();
  // The fixed seed gives the same inputs on each run, so a failing round can be repeated from its
  // number alone.
  std::mt19937 rng(1234);
  TTempDir dir;
  std::string path = dir / "prog";
  int found = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // The first 40 rounds use 500 to 5499 bytes. The other 20 lie between 3000 bytes below 1 MiB
    // and 2999 above it, so some of them run past the reader's first block.
    size_t size = round < 40 ? 500 + rng() % 5000 : (1 << 20) - 3000 + rng() % 6000;
    Bytes data(size, 0);
    for (auto& b : data) {
      // Of 16 equally likely values, 13 pick one marker byte each, one more picks the marker's
      // first byte again, and two give a random byte. The extra weight on the first byte makes
      // doubled starts common.
      unsigned r = rng() % 16;
      b = r < 13 ? m[r] : static_cast<uint8_t>(r == 13 ? m[0] : rng());
    }
    // Plant runs of the marker's prefix and sometimes the whole marker.
    for (int k = 0; k < 20; ++k) {
      size_t len = 1 + rng() % 13;
      // Without this a whole marker would be planted only once in 13 tries; forcing the full
      // length one time in eight raises that to nearly one in five.
      if (rng() % 8 == 0) len = 13;
      size_t at = rng() % size;
      // A run that would pass the end is cut off there, which leaves a partial marker as the last
      // data bytes.
      for (size_t i = 0; i < len && at + i < size; ++i) data[at + i] = m[i];
    }
    // Without these four bytes a marker ending exactly at the end would make LocateBundle throw
    // instead of returning true, and the comparison with the reference would break off.
    data.insert(data.end(), 4, 0);  // a count always follows
    WriteFile(path, data);
    int64_t refP = -1, P = -1;
    int32_t N = 0;
    bool refFound = ReferenceLocate(path, refP);
    found += refFound;
    ASSERT_EQ(LocateBundle(path, P, N), refFound);
    if (refFound) {
      ASSERT_EQ(P, refP);
    }
  }
  EXPECT_GT(found, 10);  // the inputs really exercised the found path
}

// LocateBundle stops at the first match, so a marker among a program's own bytes would be taken
// for the start of the bundle appended behind them.
TEST(LocateBundle, TheProgramsOwnBytesHoldNoMarker) {
  int64_t P;
  int32_t N;
  EXPECT_FALSE(LocateBundle(ProgramPath(), P, N)) << "the raised marker was compiled into the program";
  if (!StudioPath().empty()) {
    EXPECT_FALSE(LocateBundle(StudioPath(), P, N));
  }
  // The player is the file every build copies: a marker in it would hide the real bundle.
  for (const char* player : {LUMI_BINARY_DIR "/app/lumivale", LUMI_BINARY_DIR "/lumivale"}) {
    // The player may lie in either of two places in the build folder, and a path that does not
    // exist is passed over.
    if (FileExists(player)) {
      EXPECT_FALSE(LocateBundle(player, P, N)) << player;
    }
  }
}

// Only two of the count's four bytes follow the marker. That is a damaged bundle and throws, while
// a file with no marker makes LocateBundle return false.
TEST(LocateBundle, MarkerAtTheVeryEndIsRefused) {
  TTempDir dir;
  WriteFile(dir / "prog", Cat({Filler(10), MarkerBytes(), Bytes{1, 0}}));
  int64_t P;
  int32_t N;
  EXPECT_THROW(LocateBundle(dir / "prog", P, N), ELumiError);
}

TEST(ExtractBundleFiles, CountsNamesAndSizes) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // files in the bundle
    size_t names;               // targets given
    // The smaller of the two numbers: five names for three files write 3, and one name for five
    // files writes 1. Neither mismatch is an error or a warning.
    size_t written;
  };
  const Case cases[] = {
      {"N = 3, five names", {5, 6, 7}, 5, 3},
      {"N = 5, one name", {5, 6, 7, 8, 9}, 1, 1},
      {"zero-size file in the middle", {3, 0, 4}, 3, 3},
      {"2002 bytes", {2002}, 1, 1},
      {"1500 bytes", {1500}, 1, 1},
      {"no names", {4}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    std::vector<Bytes> files;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      Bytes f(c.sizes[i], 0);
      // The contents depend on both the file and the position: file 0 starts 0, 7, 14 and file 1
      // starts 31, 38, 45. Bytes copied from the wrong file or from a shifted offset therefore do
      // not compare equal.
      for (size_t j = 0; j < f.size(); ++j) f[j] = static_cast<char>(i * 31 + j * 7);
      files.push_back(f);
    }
    WriteFile(dir / "prog", Cat({Filler(777), BundleOf(files)}));
    std::vector<std::string> names;
    for (size_t i = 0; i < c.names; ++i) names.push_back(dir / ("out" + std::to_string(i)));
    std::vector<std::string> warnings;
    EXPECT_EQ(ExtractBundleFiles(dir / "prog", names, &warnings), static_cast<int>(c.written));
    EXPECT_TRUE(warnings.empty());
    for (size_t i = 0; i < c.names; ++i) {
      SCOPED_TRACE(i);
      // Names beyond the stored files must not even leave an empty file behind.
      if (i < c.written) EXPECT_EQ(ReadFile(names[i]), files[i]);
      else EXPECT_FALSE(Exists(names[i]));
    }
  }
}

TEST(ExtractBundleFiles, NoBundleWritesNothing) {
  TTempDir dir;
  WriteFile(dir / "prog", Filler(5000));
  // A file without a bundle is an ordinary result here, reported as 0 files; LoadBundle treats the
  // same input as an error.
  EXPECT_EQ(ExtractBundleFiles(dir / "prog", {dir / "a"}), 0);
  EXPECT_FALSE(Exists(dir / "a"));
}

// The result stays 3 although only two files reach the disk, because a stepped-over file still
// counts. That "c" holds "third" shows that the bytes of "second" were skipped, so the next size
// was read from the right place.
TEST(ExtractBundleFiles, TargetThatCannotBeCreatedIsSteppedOver) {
  TTempDir dir;
  std::vector<Bytes> files = {Bytes("first"), Bytes("second"), Bytes("third")};
  WriteFile(dir / "prog", BundleOf(files));
  std::vector<std::string> warnings;
  std::vector<std::string> names = {dir / "a", dir / "missing-folder/b", dir / "c"};
  EXPECT_EQ(ExtractBundleFiles(dir / "prog", names, &warnings), 3);
  EXPECT_EQ(ReadFile(dir / "a"), files[0]);
  EXPECT_EQ(ReadFile(dir / "c"), files[2]);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("missing-folder/b"), std::string::npos);
}

// The sizes have to be checked through to the last file before the first target is created. In the
// negative-size case the first file is sound, so a reader that wrote as it went would leave "a"
// behind.
TEST(ExtractBundleFiles, SizesPastTheEndAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    Bytes bundle;
  };
  const Case cases[] = {
      {"count larger than the files", BundleOf({Bytes("aa"), Bytes("bb")}, 3)},
      {"last file cut short", [] {
         Bytes b = BundleOf({Bytes("aa"), Bytes("bbbbbb")});
         // The last file still claims six bytes, but only four remain.
         b.resize(b.size() - 2);
         return b;
       }()},
      {"size field cut short", [] {
         Bytes b = BundleOf({Bytes("aa")}, 2);
         // The count promises a second file, but a single byte stands where its four-byte size
         // belongs.
         b.push_back(7);
         return b;
       }()},
      {"negative size", Cat({MarkerBytes(), Le32(2), Le32(2), Bytes("aa"), Le32(-5)})},
      {"huge size", Cat({MarkerBytes(), Le32(1), Le32(0x7fffffff), Bytes("aa")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    WriteFile(dir / "prog", Cat({Filler(100), c.bundle}));
    EXPECT_THROW(ExtractBundleFiles(dir / "prog", {dir / "a", dir / "b", dir / "c"}), ELumiError);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"prog"});
  }
}

TEST(ExtractBundleFile, CopiesOneFileAlone) {
  TTempDir dir;
  WriteFile(dir / "prog", Cat({Filler(100), BundleOf({Bytes("header"), Bytes("project bytes"), Bytes("x")})}));
  TRunFolder run("prog", dir.Path());
  // The index counts from 0 in stored order, so 1 is the file after the header. An index past the
  // last file, such as 3 here, and a file with no bundle both return false and create nothing.
  EXPECT_TRUE(ExtractBundleFile(dir / "prog", 1, run, "p"));
  EXPECT_EQ(ReadFile(run.Path() + "p"), Bytes("project bytes"));
  EXPECT_FALSE(ExtractBundleFile(dir / "prog", 3, run, "q"));
  EXPECT_FALSE(Exists(run.Path() + "q"));
  WriteFile(dir / "plain", Filler(100));
  EXPECT_FALSE(ExtractBundleFile(dir / "plain", 1, run, "q"));
  EXPECT_TRUE(run.Remove());
}

// The folder layout of a run, with the six-file example: object 1 is a caption, so the
// pictures are obj0 and obj2; the project keeps its build-time names until the load
// points them at the run's folder.
TEST(LoadBundle, SixFileExampleLandsInTheRunFolder) {
  TTempDir base;
  WritePng(base / "pic.png", 8, 6, 0xFF204080);
  TProject source;
  source.InsertImageFromFile(base / "pic.png", true);
  SetObjects(source, {{"IMG", "C:\\pics\\boat.png"}, {"TXT", ""}, {"GIF", "C:\\pics\\gull.gif"}});
  source.SoundEffect[0].SoundFile = "C:\\s\\waves.wav";
  source.SaveToFile(base / "project.zqp");

  // Position ties a name to its contents: entry i of this list names entry i of files below. There
  // is no obj1 because object 1 is a caption and brings no picture.
  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png", "obj2.gif", "music.mp3", "sound0.wav"};
  std::string header = HeaderText(names, "Sound=1\r\nMusic=1\r\nMusicFile=C:\\m\\song.mp3\r\nMusicVolume=40\r\n");
  std::vector<Bytes> files = {Bytes(header), ReadFile(base / "project.zqp"), Bytes("png"), Bytes("gif"), Bytes("mp3"),
                              Bytes("wav")};
  ::mkdir((base / "saver").c_str(), 0700);
  WriteFile(base / "saver/Sea.scr", Cat({Filler(4096), BundleOf(files)}));

  for (auto form : {TBundleLoadForm::blWindow, TBundleLoadForm::blDialog}) {
    SCOPED_TRACE(form == TBundleLoadForm::blWindow ? "window" : "dialog");
    TProject project;
    TBundleLoad load;
    LoadBundle(base / "saver/Sea.scr", project, load, form, base.Path());
    const std::string t = load.TempPath;
    EXPECT_EQ(t.rfind(base / "lumivale-run.", 0), 0u) << t;
    // The search starts just behind the base folder's path and must meet its first slash at the
    // last character. The run folder is thus a direct child of the base, and TempPath ends in a
    // slash, so names can be appended to it.
    EXPECT_EQ(t.find('/', base.Path().size()), t.size() - 1) << t;
    ASSERT_EQ(load.Resfile.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      // Resfile keeps a path for each stored file, written or not, so its indexes stay in line
      // with the header's names.
      EXPECT_EQ(load.Resfile[i], t + names[i]);
      // The dialog plays no music: the music file is not written for it.
      if (names[i] == "music.mp3" && form == TBundleLoadForm::blDialog) EXPECT_FALSE(Exists(load.Resfile[i]));
      else EXPECT_EQ(ReadFile(load.Resfile[i]), files[i]);
    }
    EXPECT_EQ(load.Filename, t + "ZQTemp.zqp");
    ASSERT_TRUE(load.ProjectLoaded) << load.ProjectError;
    ASSERT_EQ(project.Objects().Count(), 3);
    EXPECT_EQ(ObjectFilename(*project.Objects().Objects(0)), t + "obj0.png");
    EXPECT_EQ(ObjectFilename(*project.Objects().Objects(2)), t + "obj2.gif");
    ASSERT_EQ(project.SoundEffectCount(), 1);
    EXPECT_EQ(project.SoundEffect[0].SoundFile, t + "sound0.wav");
    EXPECT_TRUE(load.Sound);
    if (form == TBundleLoadForm::blWindow) {
      EXPECT_TRUE(load.Music);
      // The header's MusicFile still holds the path from build time; the load replaces it with the
      // path of the bundled copy.
      EXPECT_EQ(load.MusicFile, t + "music.mp3");
      EXPECT_EQ(load.MusicVol, 40);
      // The extra header lines above give a volume only for the music, and the sound volume comes
      // out as 100.
      EXPECT_EQ(load.SoundVol, 100);
    } else {
      EXPECT_FALSE(load.Music);
      EXPECT_EQ(load.MusicFile, "");
    }
    struct stat st {};
    ASSERT_EQ(::lstat(t.c_str(), &st), 0);
    // Only the owner may enter the folder or list it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ClearTempFiles(load);
    EXPECT_FALSE(Exists(t));
  }
}

// Music larger than what the runtime folder holds (a small tmpfs) does not stop the show:
// the load goes on without it, with one warning, and names no music file to play.
TEST(LoadBundle, MusicThatDoesNotFitIsDroppedWithOneWarning) {
  TFullDisk disk(512);
  // Where the small disk cannot be set up, the test is skipped rather than failed.
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  TTempDir base;
  WritePng(base / "pic.png", 8, 6, 0xFF204080);
  TProject source;
  source.InsertImageFromFile(base / "pic.png", true);
  source.SaveToFile(base / "project.zqp");
  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp", "music.wav"};
  std::string header = HeaderText(names, "Music=1\r\nMusicFile=/m/song.wav\r\n");
  WriteFile(base / "Sea.scr",
            Cat({Filler(4096), BundleOf({Bytes(header), ReadFile(base / "project.zqp"), Filler(2 << 20)})}));
  TProject project;
  TBundleLoad load;
  ASSERT_NO_THROW(LoadBundle(base / "Sea.scr", project, load, TBundleLoadForm::blWindow, disk.Path()));
  EXPECT_TRUE(load.ProjectLoaded) << load.ProjectError;
  ASSERT_EQ(load.Warnings.size(), 1u);
  EXPECT_NE(load.Warnings[0].find("music.wav"), std::string::npos) << load.Warnings[0];
  EXPECT_EQ(load.MusicFile, "");
  // The copy that ran out of room must not leave a partial file behind.
  EXPECT_FALSE(Exists(load.TempPath + "music.wav"));
  ClearTempFiles(load);
  EXPECT_EQ(ListDir(disk.Path()), std::vector<std::string>{});
}

// The run folder is a new one in the user's temporary folder; a folder that carries the
// program's name there (the user's own, or one an earlier version left) is not touched.
TEST(LoadBundle, TheRunFolderIsFreshAndNothingElseIsTouched) {
  TTempDir base, runtime;
  // Path() ends in a slash, which is cut off here for the environment variable.
  std::string rt = runtime.Path().substr(0, runtime.Path().size() - 1);
  const std::string program = ExtractFileName(ProgramPath());
  ASSERT_EQ(::mkdir((runtime / program).c_str(), 0755), 0);
  // mkdir's mode is reduced by the process's umask, so it is set again here; the last check
  // compares it with exactly 0755.
  ASSERT_EQ(::chmod((runtime / program).c_str(), 0755), 0);
  WriteFile(runtime / (program + "/README.md"), Bytes("notes"));
  // It has the same name as a file in the bundle, so a load that used this folder would overwrite
  // it, and the check for "mine" would show that.
  WriteFile(runtime / (program + "/ZQTemp.zqp"), Bytes("mine"));
  setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp"};
  WriteFile(base / "Other.scr", BundleOf({Bytes(HeaderText(names)), Bytes("not a project")}));
  TProject project;
  TBundleLoad load;
  // No base folder is passed, so the load has to take it from XDG_RUNTIME_DIR. Contents that are
  // not a project do not make it throw: they leave ProjectLoaded false and a message in
  // ProjectError.
  LoadBundle(base / "Other.scr", project, load);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(load.TempPath.rfind(runtime / ("lumivale-run." + program + "."), 0), 0u) << load.TempPath;
  EXPECT_FALSE(load.ProjectLoaded);
  EXPECT_FALSE(load.ProjectError.empty());
  ClearTempFiles(load);
  EXPECT_EQ(ListDir(runtime.Path()), std::vector<std::string>{program});
  EXPECT_EQ(ListDir(runtime / program), (std::vector<std::string>{"README.md", "ZQTemp.zqp"}));
  EXPECT_EQ(ReadFile(runtime / (program + "/ZQTemp.zqp")), Bytes("mine"));
  struct stat st {};
  ASSERT_EQ(::lstat((runtime / program).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(LoadBundle, HostileOrBrokenBundlesAreRefusedAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    int cut;             // 1: the last file is cut short; 2: the count names a file not stored
    const char* why;     // part of the message
  };
  // The names are read from the header as Res0, Res1 and so on, and the messages use those keys: a
  // bad third name is Res2. Literals such as "a\x07" "b" are split because a hex escape takes in
  // each hex digit that follows, and b is one.
  const Case cases[] = {
      {"folder in a name", {"ZQHeader.dat", "ZQTemp.zqp", "../evil"}, 0, "Res2"},
      {"absolute name", {"ZQHeader.dat", "/tmp/evil"}, 0, "Res1"},
      {"backslash", {"ZQHeader.dat", "a\\b"}, 0, "Res1"},
      {"dot dot", {"ZQHeader.dat", ".."}, 0, "Res1"},
      {"dot", {"ZQHeader.dat", "ZQTemp.zqp", "."}, 0, "Res2"},
      {"empty name", {"ZQHeader.dat", "ZQTemp.zqp", ""}, 0, "Res2"},
      {"last file cut short", {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png"}, 1, "past the end"},
      {"count past the end", {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png"}, 2, "past the end"},
      {"only a header", {"ZQHeader.dat"}, 0, "no project"},
      // Control characters reach terminals and file managers as commands.
      {"escape sequence", {"ZQHeader.dat", "a\x1B[2Jb.zqp"}, 0, "a\\x1B[2Jb.zqp\" has a control character"},
      {"bell", {"ZQHeader.dat", "a\x07" "b"}, 0, "Res1"},
      {"tab", {"ZQHeader.dat", "a\tb"}, 0, "Res1"},
      {"vertical tab", {"ZQHeader.dat", "ZQTemp.zqp", "a\x0B" "b"}, 0, "Res2"},
      {"delete", {"ZQHeader.dat", "a\x7F" "b"}, 0, "Res1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir base;
    std::vector<Bytes> files = {Bytes(HeaderText(c.names))};
    for (size_t i = 1; i < c.names.size(); ++i) files.push_back(Bytes("file" + std::to_string(i)));
    if (c.cut == 2) files.pop_back();
    // The count comes from the names, not from the files, so for cut 2 it is one higher than the
    // number of files stored.
    Bytes bundle = BundleOf(files, static_cast<int32_t>(c.names.size()));
    if (c.cut == 1) bundle.resize(bundle.size() - 1);
    WriteFile(base / "prog", Cat({Filler(64), bundle}));
    TProject project;
    TBundleLoad load;
    try {
      LoadBundle(base / "prog", project, load, TBundleLoadForm::blWindow, base.Path());
      ADD_FAILURE() << "accepted";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    // A refused load must also take away any run folder it had already made.
    EXPECT_EQ(ListDir(base.Path()), std::vector<std::string>{"prog"});
  }
}

TEST(LoadBundle, NoBundleIsAnError) {
  TTempDir base;
  WriteFile(base / "prog", Filler(100));
  TProject project;
  TBundleLoad load;
  try {
    LoadBundle(base / "prog", project, load, TBundleLoadForm::blWindow, base.Path());
    ADD_FAILURE() << "accepted";
  } catch (const ELumiError& e) {
    // The / binds tighter than the +, so the path is joined before it is added to the message.
    EXPECT_EQ(std::string(e.what()), "no bundle found in " + base / "prog");
  }
  EXPECT_EQ(ListDir(base.Path()), std::vector<std::string>{"prog"});
}

TEST(LoadBundle, AnUnwritableTargetIsReportedAndTheRestLandsRight) {
  TTempDir base;
  // An object whose extension makes its bundle name longer than a file name may be.
  const std::string ext = "." + std::string(300, 'o');
  TProject source;
  SetObjects(source, {{"IMG", "C:\\pics\\boat" + ext}});
  source.SoundEffect[0].SoundFile = "C:\\s\\w.wav";
  source.SaveToFile(base / "p.zqp");
  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp", "obj0" + ext, "sound0.wav", "sound0.wav"};
  std::vector<Bytes> files = {Bytes(HeaderText(names)), ReadFile(base / "p.zqp"), Bytes("png"), Bytes("wav"),
                              Bytes("again")};
  ::unlink((base / "p.zqp").c_str());
  WriteFile(base / "prog", BundleOf(files));
  TProject project;
  TBundleLoad load;
  LoadBundle(base / "prog", project, load, TBundleLoadForm::blWindow, base.Path());
  // The one warning is for the name that is too long; the repeated sound0.wav is passed over
  // without one.
  ASSERT_EQ(load.Warnings.size(), 1u);
  EXPECT_NE(load.Warnings[0].find("obj0" + ext), std::string::npos) << load.Warnings[0];
  // A second file of the same name does not replace the first.
  EXPECT_EQ(ReadFile(load.TempPath + "sound0.wav"), Bytes("wav"));
  EXPECT_EQ(ReadFile(load.TempPath + "ZQTemp.zqp"), files[1]);
  ClearTempFiles(load);
  EXPECT_EQ(ListDir(base.Path()), std::vector<std::string>{"prog"});
}

// Only what the project uses is written: a bundle padded with thousands of files it never
// names (each an entry in the runtime folder, which lives in memory, before the first
// frame) writes its header, its project and the files the project plays.
TEST(LoadBundle, OnlyTheFilesTheProjectUsesAreWritten) {
  TTempDir base;
  TProject source;
  SetObjects(source, {{"IMG", "C:\\pics\\boat.png"}, {"TXT", ""}});
  source.SoundEffect[0].SoundFile = "C:\\s\\w.wav";
  source.SaveToFile(base / "p.zqp");
  // Three of these go unused: obj1.png because object 1 is a caption, sound1.wav because the
  // project sets only its first sound, and music.mp3 because the header says Music=0.
  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png", "obj1.png", "sound0.wav", "sound1.wav",
                                    "music.mp3"};
  for (int i = 0; i < 3000; ++i) names.push_back("pad" + std::to_string(i) + ".dat");
  std::vector<Bytes> files(names.size(), Bytes("x"));
  files[0] = HeaderText(names, "Music=0\r\n");
  files[1] = ReadFile(base / "p.zqp");
  ::unlink((base / "p.zqp").c_str());
  WriteFile(base / "prog", BundleOf(files));
  TProject project;
  TBundleLoad load;
  LoadBundle(base / "prog", project, load, TBundleLoadForm::blWindow, base.Path());
  ASSERT_TRUE(load.ProjectLoaded) << load.ProjectError;
  // The .lumivale-run entry does not come from the bundle; the load puts it there itself.
  EXPECT_EQ(ListDir(load.TempPath),
            (std::vector<std::string>{".lumivale-run", "ZQHeader.dat", "ZQTemp.zqp", "obj0.png", "sound0.wav"}));
  EXPECT_EQ(ObjectFilename(*project.Objects().Objects(0)), load.TempPath + "obj0.png");
  ClearTempFiles(load);
  EXPECT_EQ(ListDir(base.Path()), std::vector<std::string>{"prog"});
}

TEST(ClearTempFiles, RemovesTheWrittenFilesAndTheFolderButNothingElse) {
  TTempDir base;
  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp", "obj0.png"};
  WriteFile(base / "prog", BundleOf({Bytes(HeaderText(names)), Bytes("proj"), Bytes("png")}));
  TProject project;
  TBundleLoad load;
  LoadBundle(base / "prog", project, load, TBundleLoadForm::blWindow, base.Path());
  const std::string run = load.TempPath;
  // obj0.png is missing because "proj" cannot be read as a project, so no object asks for that
  // picture.
  ASSERT_EQ(ListDir(run), (std::vector<std::string>{".lumivale-run", "ZQHeader.dat", "ZQTemp.zqp"}));
  ClearTempFiles(load);
  EXPECT_FALSE(Exists(run));
  ClearTempFiles(load);  // a second time does nothing

  // A file the run did not write keeps the folder, and that is reported.
  LoadBundle(base / "prog", project, load, TBundleLoadForm::blWindow, base.Path());
  WriteFile(load.TempPath + "stray", Bytes("1"));
  EXPECT_THROW(ClearTempFiles(load), ELumiError);
  // The run's own files, .lumivale-run among them, are gone even though the call threw, and
  // TempPath still names the folder that stayed.
  EXPECT_EQ(ListDir(load.TempPath), std::vector<std::string>{"stray"});
}

// A header of as many names as a bundle may hold is read in one pass (each name looked up
// by itself made this cost the square of the count); one claiming more is refused before
// its names are read.
TEST(ReadBundleIndex, ManyNamesAreReadInOnePassAndTooManyRefused) {
  for (const int count : {kMaxBundleFiles, 100000}) {
    SCOPED_TRACE(count);
    TTempDir dir;
    std::string header = "[Header]\r\nResCount=" + std::to_string(count) + "\r\n";
    std::string sizes;
    for (int i = 0; i < count; ++i) header += "Res" + std::to_string(i) + "=f" + std::to_string(i) + "\r\n";
    // Each file after the header is empty, so its whole entry is a four-byte size of zero and the
    // bundle stays small even with thousands of names.
    for (int i = 1; i < count; ++i) sizes += Le32(0);
    WriteFile(dir / "prog", Cat({Filler(100), MarkerBytes(), Le32(count), Le32(static_cast<int32_t>(header.size())),
                                 header, sizes}));
    std::vector<TBundleEntry> entries;
    if (count > kMaxBundleFiles) {
      try {
        ReadBundleIndex(dir / "prog", entries);
        ADD_FAILURE() << "read";
      } catch (const ELumiError& e) {
        EXPECT_NE(std::string(e.what()).find("claims 100000 files, more than the 4096"), std::string::npos) << e.what();
      }
      continue;
    }
    ASSERT_TRUE(ReadBundleIndex(dir / "prog", entries));
    ASSERT_EQ(entries.size(), static_cast<size_t>(count));
    // The last name shows that the numbering held to the end: with 4096 files it is f4095.
    EXPECT_EQ(entries[count - 1].Name, "f" + std::to_string(count - 1));
    EXPECT_EQ(entries[0].Size, static_cast<int64_t>(header.size()));
  }
}

// Only a regular file is searched for a bundle: /dev/zero would be read for ever.
TEST(LocateBundle, DevicesAndPipesAreRefusedAtOnce) {
  TTempDir dir;
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // does here, so the refusal must not depend on such an open.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), dir / "fifo"}) {
    SCOPED_TRACE(path);
    int64_t P;
    int32_t N;
    EXPECT_THROW(LocateBundle(path, P, N), ELumiError);
  }
}

namespace {

// What carries a bundle is read from the file's first bytes, before the marker.
TEST(BundleCarrier, NamesTheProgramBeforeTheMarker) {
  TTempDir dir;
  const Bytes bundle = BundleOf({Bytes(HeaderText({"ZQHeader.dat"}))});
  // The explicit lengths keep bytes that a plain C string would lose, such as the zero that ends
  // the MZ case. "\x7f" stands apart from "ELF" because E and F are hex digits and would be drawn
  // into the escape.
  const struct {
    const char* what;
    Bytes bytes;
    bool found;
    TCarrierKind kind;
  } cases[] = {
      {"ELF program", Cat({Bytes("\x7f" "ELF\x02\x01\x01", 7), Bytes(100, 0)}), true, TCarrierKind::ckLinux},
      {"Windows program", Cat({Bytes("MZ\x90\x00", 4), Bytes(100, 0x41)}), true, TCarrierKind::ckWindows},
      {"two bytes MZ", Bytes("MZ"), true, TCarrierKind::ckWindows},
      {"bare bundle", Bytes(), true, TCarrierKind::ckNone},
      {"other bytes", Bytes("#!/bin/sh\n"), true, TCarrierKind::ckOther},
      {"ELF cut short", Bytes("\x7f" "EL", 3), true, TCarrierKind::ckOther},
      {"no bundle", Bytes("MZ no bundle"), false, TCarrierKind::ckNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "prog";
    // In the bare case the marker stands at offset 0, so nothing carries the bundle and the kind
    // is ckNone. Three bytes of an ELF start are too few and give ckOther, while two bytes are
    // enough for MZ.
    WriteFile(path, c.found ? Cat({c.bytes, bundle}) : c.bytes);
    TCarrierKind kind = TCarrierKind::ckNone;
    EXPECT_EQ(BundleCarrier(path, kind), c.found);
    if (c.found) {
      EXPECT_EQ(kind, c.kind);
    }
  }
  EXPECT_STREQ(CarrierKindName(TCarrierKind::ckWindows), "Windows");
  EXPECT_STREQ(CarrierKindName(TCarrierKind::ckLinux), "Linux");
  EXPECT_STREQ(CarrierKindName(TCarrierKind::ckNone), "none");
}

}  // namespace
