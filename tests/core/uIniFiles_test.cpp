/*
 * Checks how INI text is parsed, typed, rendered and stored, and how a list of strings is packed
 * into one comma-separated line and split again. The parsing tests hand text or values to an
 * in-memory TMemIniFile and read them back through its typed readers or as rendered text. The
 * storage tests go through TIniFile and then look at the disk, since a write must reach the file
 * at once, or leave it untouched when it is refused.
 */
#include "core/uIniFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/uCommaText.h"
#include "core/uErrors.h"
#include "support/uTestFiles.h"

using namespace lumi;
using namespace lumi::test;

// The input mixes CRLF, a lone LF and a lone CR on purpose: each of them ends a line. Spaces
// around names, values and inside the brackets are cut off.
TEST(IniFiles, ReadingRulesOfStoredTexts) {
  TMemIniFile ini;
  ini.SetText(
      "  ; a comment\r\n"
      "stray=ignored before any section\r\n"
      "[ Obj0 ]\r\n"
      "  Left = 12  \r\n"
      "\r\n"
      "name=a = b\n"
      "[obj0]\r\n"
      "Extra=1\r"
      "[Other]\r\n"
      "Flag=0x10\r\n"
      "Neg=-7\r\n"
      "Bad=12abc\r\n"
      "Empty=\r\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Obj0", "Other"}));
  EXPECT_EQ(ini.ReadInteger("OBJ0", "left", 0), 12);
  // The first '=' splits the line, so the second one stays in the value.
  EXPECT_EQ(ini.ReadString("obj0", "NAME", ""), "a = b");
  EXPECT_EQ(ini.ReadString("Obj0", "extra", ""), "1");  // a repeated header continues the section
  // A line ahead of the first header belongs to no section and is dropped, not carried into the
  // one that follows.
  EXPECT_FALSE(ini.ValueExists("Obj0", "stray"));
  EXPECT_EQ(ini.ReadInteger("Other", "Flag", 0), 16);
  EXPECT_EQ(ini.ReadInteger("Other", "Neg", 0), -7);
  // A number must fill the whole value: 12abc does not give 12 but the caller's default, and so
  // does an empty value.
  EXPECT_EQ(ini.ReadInteger("Other", "Bad", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Other", "Empty", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Other", "Missing", 9), 9);
}

// A boolean is read as an integer and is true when that is not zero, so -3 and 2 are true and the
// hexadecimal $0 is false. Text that is no number gives the default, which is why "yes" appears
// with both defaults.
TEST(IniFiles, BooleansAndIntegers) {
  struct Case {
    const char* value;
    bool def;
    bool expected;
  } cases[] = {{"1", false, true},  {"0", true, false},  {"-3", false, true}, {"2", false, true},
               {"yes", true, true}, {"yes", false, false}, {"", true, true},  {"$0", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TMemIniFile ini;
    ini.WriteString("S", "B", c.value);
    EXPECT_EQ(ini.ReadBool("S", "B", c.def), c.expected);
  }
  // Decimal text must fit 32 signed bits: 2147483647 passes and one more is refused. Hexadecimal
  // text may fill all 32 bits, so $FFFFFFFF becomes -1. A space in front is accepted, one behind
  // is not.
  struct IntCase {
    const char* text;
    bool ok;
    int32_t value;
  } ints[] = {{"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
              {"$FFFFFFFF", true, -1},          {" 42", true, 42},        {"42 ", false, 0},
              {"+5", true, 5},                  {"-", false, 0},          {"0x", false, 0}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.text);
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
    // What a failed conversion leaves in v is not fixed here, so callers should not rely on it.
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(IniFiles, WritingKeepsOrderAndRendersSections) {
  TMemIniFile ini;
  ini.WriteString("BuildScr", "Filename", "");
  ini.WriteBool("BuildScr", "Music", false);
  ini.WriteInteger("BuildExe", "Count", -12);
  ini.WriteBool("buildscr", "MUSIC", true);  // same key, other case: replaced in place
  // The later MUSIC write changes the value from 0 to 1 but keeps the first spelling and place. A
  // blank line follows each section, the last one too.
  EXPECT_EQ(ini.Text(), "[BuildScr]\r\nFilename=\r\nMusic=1\r\n\r\n[BuildExe]\r\nCount=-12\r\n\r\n");
  ini.DeleteKey("BuildScr", "filename");
  ini.EraseSection("BUILDEXE");
  EXPECT_EQ(ini.Text("\n"), "[BuildScr]\nMusic=1\n\n");
}

TEST(IniFiles, WriteThroughFileSavesEveryChange) {
  std::string path = ::testing::TempDir() + "/lumi_ini_writethrough.ini";
  // The name is the same in each run, so a file left by an earlier one must go first.
  std::remove(path.c_str());
  {
    TIniFile ini(path);
    ini.WriteInteger("Header", "ResCount", 3);
    ini.WriteBool("Header", "Sound", true);
    // No destructor flush needed: the file already holds both values.
    TMemIniFile reread(path);
    EXPECT_EQ(reread.ReadInteger("header", "rescount", 0), 3);
    EXPECT_TRUE(reread.ReadBool("Header", "Sound", false));
  }
  // A path with no file gives an empty store and no error, unlike a file that exists but cannot be
  // read.
  TMemIniFile missing(path + ".absent");
  EXPECT_TRUE(missing.ReadSections().empty());
  std::remove(path.c_str());
}

// A settings file or catalogue that is there but cannot be read is refused with the
// reason: read as empty, the next write would replace it by the new values alone.
TEST(IniFiles, AFileThatIsThereButCannotBeReadIsNeverRewrittenFromNothing) {
  // Each make puts one unreadable thing at path. The lambdas capture nothing, so they convert to
  // plain function pointers.
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& dir);
  } cases[] = {
      {"a link to a disk that is not mounted",
       [](const std::string& path, const std::string& dir) {
         ASSERT_EQ(::symlink((dir + "/unmounted/Driftmere.ini").c_str(), path.c_str()), 0);
       }},
      {"a link to itself", [](const std::string& path, const std::string&) {
         ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
       }},
      {"no read permission", [](const std::string& path, const std::string&) {
         // Mode 0200 allows writing but not reading: a store that took the failed read for an
         // empty file could really overwrite this one.
         WriteFile(path, "[CATALOG]\r\na.zqp=\r\n\r\n[Other]\r\nKeep=1\r\n");
         ::chmod(path.c_str(), 0200);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string path = dir / "Driftmere.ini";
    c.make(path, dir.Path());
    // The superuser is not bound by the mode bits, so for that user the case cannot be set up.
    if (std::string(c.name) == "no read permission" && ::access(path.c_str(), R_OK) == 0) {
      std::printf("skipped \"%s\": this user reads any file\n", c.name);
      continue;
    }
    // lstat describes the link itself; stat would fail on the dangling link and on the loop.
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Either the constructor or the write may raise the error; both lie inside the try, so the
    // test accepts either.
    try {
      TIniFile ini(path);
      ini.WriteString("CATALOG", "b.zqp", "");
      ADD_FAILURE() << "written over what could not be read";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find(path + ": cannot read"), std::string::npos) << e.what();
    }
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // A file replaced by a rename would have another inode, one rewritten in place most likely
    // another size.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"Driftmere.ini"});
  }
}

// A name or value with a line break would split its line (and "\n[Evil]\n" start a
// section): the file is left as it was.
TEST(IniFiles, LineBreaksNeverReachTheFile) {
  TTempDir dir;
  const std::string path = dir / "Driftmere.ini";
  WriteFile(path, "[CATALOG]\r\na.zqp=\r\n\r\n");
  // The break sits in the key, in the value and in the section name in turn. The last case uses a
  // lone CR, because the reader ends a line there too.
  const struct {
    const char *section, *key, *value;
  } cases[] = {{"CATALOG", "x\n[Evil]\ny.zqp", ""}, {"CATALOG", "x.zqp", "1\r\n[Evil]"}, {"A\rB", "k", "v"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), ELumiError);
    EXPECT_EQ(ReadFile(path), "[CATALOG]\r\na.zqp=\r\n\r\n");
  }
}

TEST(CommaText, QuotingAndSplitting) {
  // An item is quoted when it holds a space, a comma or a quote, and an inner quote is doubled. A
  // backslash has no special meaning, and an empty item is simply nothing between two commas.
  EXPECT_EQ(ToCommaText({"[BuildScr]", "Filename=", "", "Filename=C:\\My File.scr", "a\"b", "x,y"}),
            "[BuildScr],Filename=,,\"Filename=C:\\My File.scr\",\"a\"\"b\",\"x,y\"");
  // Empty text gives no items at all, yet a comma at the end adds an empty last one: "a,,b," gives
  // four. A quote left open runs to the end of the text.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {"a,,b,", {"a", "", "b", ""}},
      {"a b", {"a", "b"}},  // outside quotes a space separates
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"  lead", {"lead"}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FromCommaText(c.text), c.lines);
  }
  std::vector<std::string> round = {"[BuildExe]", "Filename=/home/u/a b.exe", "Music=0", "", "x\ty"};
  EXPECT_EQ(FromCommaText(ToCommaText(round)), round);
}
