// Loading INI text: names matched without regard to case while the first spelling, the
// first position and the last value are kept; large texts load in linear time (measured
// in bench/uObject_bench.cpp).
#include <gtest/gtest.h>

#include "core/uIniFiles.h"

using namespace lumi;

TEST(IniFilesLoad, RepeatedNamesMergeIntoTheFirstPlace) {
  TMemIniFile ini;
  ini.SetText(
      "[Alpha]\r\n"
      "Key=1\r\n"
      "Other=x\r\n"
      "[Beta]\r\n"
      "b=2\r\n"
      "[ALPHA]\r\n"
      "KEY=3\r\n"
      "new=4\r\n"
      "[beta]\r\n"
      "B=5\r\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(ini.ReadSection("alpha"), (std::vector<std::string>{"Key", "Other", "new"}));
  EXPECT_EQ(ini.ReadString("Alpha", "key", ""), "3");
  EXPECT_EQ(ini.ReadString("Beta", "b", ""), "5");
  EXPECT_EQ(ini.Text(), "[Alpha]\r\nKey=3\r\nOther=x\r\nnew=4\r\n\r\n[Beta]\r\nb=5\r\n\r\n");
}

TEST(IniFilesLoad, ReloadingReplacesEverything) {
  TMemIniFile ini;
  ini.SetText("[A]\r\nx=1\r\n");
  ini.SetText("[a]\r\ny=2\r\n");
  EXPECT_EQ(ini.Text(), "[a]\r\ny=2\r\n\r\n");
  ini.WriteString("A", "Z", "3");  // writes after loading still find the loaded names
  EXPECT_EQ(ini.Text(), "[a]\r\ny=2\r\nZ=3\r\n\r\n");
}
