// Appending a bundle to a copy of the player, and the screensaver build around it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "project/uProject_support.h"
#include "core/uByteIO.h"
#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "project/uBundleBuilder.h"
#include "project/uZQProject.h"

using namespace lumi;
using namespace lumi::test;

TEST(AppendBundleFiles, WritesTheLayoutThePlayerReads) {
  TTempDir dir;
  Bytes player(3000, 0);
  // 13 is odd, so the pattern runs through all 256 byte values before it repeats, and a lost or
  // shifted piece of the player shows in the comparison.
  for (size_t i = 0; i < player.size(); ++i) player[i] = static_cast<char>(i * 13);
  WriteFile(dir / "VXScr.dat", player);
  ::chmod((dir / "VXScr.dat").c_str(), 0755);
  // The second file is empty: it adds no data but still takes an entry, so the count read back
  // below is 4.
  std::vector<Bytes> files = {Bytes("header"), Bytes(""), Bytes(2002, 7), Bytes(1500, 9)};
  std::vector<std::string> paths;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string name = "f";
    name += std::to_string(i);
    paths.push_back(dir / name);
    WriteFile(paths.back(), files[i]);
  }
  // An existing target is replaced by the player copy before the bundle goes on.
  WriteFile(dir / "Sea.scr", Bytes(10000, 0xEE));
  // The old target's 10000 bytes are far more than the 3000 of the player and 3508 of file data,
  // so writing over it without cutting it off would leave a tail of 0xEE.
  AppendBundleFiles(dir / "VXScr.dat", dir / "Sea.scr", paths);
  EXPECT_EQ(ReadFile(dir / "Sea.scr"), Cat({player, BundleOf(files)}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "Sea.scr").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "a built program stays runnable";

  int64_t P;
  int32_t N;
  ASSERT_TRUE(LocateBundle(dir / "Sea.scr", P, N));
  // The bundle starts right after the player, at 3000, and the position answered lies 13 bytes
  // into it: 3013.
  EXPECT_EQ(P, static_cast<int64_t>(player.size()) + 13);
  EXPECT_EQ(N, 4);
}

TEST(AppendBundleFiles, WithoutAPlayerTheBundleGoesOntoTheTarget) {
  TTempDir dir;
  WriteFile(dir / "f", Bytes("x"));
  WriteFile(dir / "t", Bytes("old"));
  // With an empty player name the target's own bytes take the player's place, so they are kept in
  // front of the bundle.
  AppendBundleFiles("", dir / "t", {dir / "f"});
  EXPECT_EQ(ReadFile(dir / "t"), Cat({Bytes("old"), BundleOf({Bytes("x")})}));
}

TEST(AppendBundleFiles, FailuresAreReported) {
  struct Case {
    const char* name;
    std::string player;  // relative to the scratch folder; "" for none
    std::string target;
    std::vector<std::string> files;
  };
  // The failures come from different inputs: the player, the target, or a later file after a good
  // one. In the cases with a second file, "f" can be read, so a build that wrote straight to the
  // target would already have damaged it.
  const Case cases[] = {
      {"missing player", "nope.dat", "t", {"f"}},
      {"missing file", "VXScr.dat", "t", {"f", "gone"}},
      {"target is the player", "VXScr.dat", "VXScr.dat", {"f"}},
      {"target folder missing", "VXScr.dat", "no/t", {"f"}},
      {"a folder among the files", "VXScr.dat", "t", {"f", "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    WriteFile(dir / "VXScr.dat", Bytes("player"));
    WriteFile(dir / "f", Bytes("x"));
    std::vector<std::string> files;
    for (const auto& f : c.files) files.push_back(dir / f);
    WriteFile(dir / "t", Bytes("earlier build"));
    EXPECT_THROW(AppendBundleFiles(dir / c.player, dir / c.target, files), ELumiError);
    // Neither the player nor an earlier build may change, whichever input failed.
    EXPECT_EQ(ReadFile(dir / "VXScr.dat"), Bytes("player"));
    EXPECT_EQ(ReadFile(dir / "t"), Bytes("earlier build"));
  }
}

TEST(BuildScreenSaver, MissingFilesCancelTheBuildWithTheirMessage) {
  struct Case {
    const char* name;
    std::vector<ObjSpec> objects;
    bool sound;
    std::string message;  // before the line break
  };
  TTempDir dir;
  WriteFile(dir / "pic.png", Bytes("png"));
  // The caption has no file name and must not be reported as missing. The second case asks for
  // sound as well and still expects just the one message about the image.
  const Case cases[] = {
      {"image missing", {{"IMG", dir / "pic.png"}, {"TXT", ""}, {"GIF", dir / "gone.gif"}}, false,
       "Object file '" + dir / "gone.gif" + "' doesn't exist"},
      {"image missing, sound asked", {{"IMG", dir / "nothing.png"}}, true,
       "Object file '" + dir / "nothing.png" + "' doesn't exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "VXScr.dat", Bytes("player"));
    WriteFile(dir / "target.scr", Bytes("untouched"));
    TProject project;
    SetObjects(project, c.objects);
    // Must exist before the build runs, as the text the build reports is read from it afterwards.
    TMessages messages;
    std::string error;
    EXPECT_FALSE(BuildScreenSaver(project, dir / "target.scr", c.sound, false, "", 100, 100, dir / "VXScr.dat", &error));
    ASSERT_EQ(messages.Texts.size(), 1u);
    // The message, then every place looked at, then the cancellation.
    EXPECT_EQ(messages.Texts[0].rfind(std::string(c.message) + "; looked at '", 0), 0u) << messages.Texts[0];
    EXPECT_TRUE(messages.Texts[0].ends_with("\r\nBuilding screensaver/executable cancelled.")) << messages.Texts[0];
    EXPECT_EQ(error, messages.Texts[0]);
    EXPECT_EQ(ReadFile(dir / "target.scr"), Bytes("untouched"));
  }
}

// The new program is the player's bytes and the bundle from its marker to the end of its
// last file; what trails the bundle stays behind, and a cut-short bundle leaves an earlier
// target as it was.
TEST(CopyBundleOntoPlayer, TheSameBundleOnThePlayer) {
  TTempDir dir;
  // The literal is split because a hex escape takes in every hex digit after it, and the E of ELF
  // is one.
  const Bytes player = Cat({Bytes("\x7f" "ELF", 4), Bytes(5000, 0x33)});
  WriteFile(dir / "player", player);
  ::chmod((dir / "player").c_str(), 0755);
  const Bytes bundle =
      BundleOf({Bytes(HeaderText({"ZQHeader.dat", "ZQTemp.zqp", "music.mp3"}, "MusicVolume=40\r\nMusic=0\r\n")),
                Bytes("project"), Bytes(3000, 0x5A)});
  // The length is given because the text ends in a zero byte of its own, which a plain C string
  // would drop.
  WriteFile(dir / "Old.scr", Cat({Bytes("MZ\x90\x00", 4), Bytes(7000, 0x11), bundle, Bytes("trailing")}));
  CopyBundleOntoPlayer(dir / "Old.scr", dir / "player", dir / "New.scr");
  EXPECT_EQ(ReadFile(dir / "New.scr"), Cat({player, bundle}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "New.scr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u) << "the new program runs";

  // Cut short: the last file's size runs past the end.
  const Bytes whole = ReadFile(dir / "Old.scr");
  // The 20 bytes taken off are the 8 of "trailing" and the last 12 of the 3000-byte file.
  WriteFile(dir / "Cut.scr", whole.substr(0, whole.size() - 20));
  EXPECT_THROW(CopyBundleOntoPlayer(dir / "Cut.scr", dir / "player", dir / "New.scr"), ELumiError);
  // New.scr still holds the result of the first copy, which the failed one must not touch.
  EXPECT_EQ(ReadFile(dir / "New.scr"), Cat({player, bundle}));
  WriteFile(dir / "Plain", "MZ nothing");
  EXPECT_THROW(CopyBundleOntoPlayer(dir / "Plain", dir / "player", dir / "New.scr"), ELumiError);
  // Using the player as its own target is refused, since writing the result would destroy the
  // source.
  EXPECT_THROW(CopyBundleOntoPlayer(dir / "Old.scr", dir / "player", dir / "player"), ELumiError);
  EXPECT_EQ(ReadFile(dir / "player"), player);
}
