#include "core/uIniFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/uCommaText.h"

using namespace lumi;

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
  EXPECT_EQ(ini.ReadString("obj0", "NAME", ""), "a = b");
  EXPECT_EQ(ini.ReadString("Obj0", "extra", ""), "1");  // a repeated header continues the section
  EXPECT_FALSE(ini.ValueExists("Obj0", "stray"));
  EXPECT_EQ(ini.ReadInteger("Other", "Flag", 0), 16);
  EXPECT_EQ(ini.ReadInteger("Other", "Neg", 0), -7);
  EXPECT_EQ(ini.ReadInteger("Other", "Bad", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Other", "Empty", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Other", "Missing", 9), 9);
}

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
  EXPECT_EQ(ini.Text(), "[BuildScr]\r\nFilename=\r\nMusic=1\r\n\r\n[BuildExe]\r\nCount=-12\r\n\r\n");
  ini.DeleteKey("BuildScr", "filename");
  ini.EraseSection("BUILDEXE");
  EXPECT_EQ(ini.Text("\n"), "[BuildScr]\nMusic=1\n\n");
}

TEST(IniFiles, WriteThroughFileSavesEveryChange) {
  std::string path = ::testing::TempDir() + "/lumi_ini_writethrough.ini";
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
  TMemIniFile missing(path + ".absent");
  EXPECT_TRUE(missing.ReadSections().empty());
  std::remove(path.c_str());
}

TEST(CommaText, QuotingAndSplitting) {
  EXPECT_EQ(ToCommaText({"[BuildScr]", "Filename=", "", "Filename=C:\\My File.scr", "a\"b", "x,y"}),
            "[BuildScr],Filename=,,\"Filename=C:\\My File.scr\",\"a\"\"b\",\"x,y\"");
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
