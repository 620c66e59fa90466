// Reading files whole, bounded: only regular files, only up to the caller's cap. A pipe or
// /dev/zero (also behind a link) ends at once with a message instead of blocking or
// growing without end.
#include "core/uFileRead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/uErrors.h"
#include "core/uIniFiles.h"
#include "support/uTestFiles.h"

using namespace lumi;
using namespace lumi::test;

namespace {

TEST(FileRead, ReadsARegularFileUpToItsCap) {
  TTempDir dir;
  WriteFile(dir / "a", "hello");
  EXPECT_EQ(ReadFileWhole(dir / "a", 5), "hello");
  EXPECT_THROW(ReadFileWhole(dir / "a", 4), ELumiError);
  EXPECT_EQ(ReadFileIfExists(dir / "missing", 10), std::nullopt);
  EXPECT_EQ(ReadFileIfExists(dir / "a/below-a-file", 10), std::nullopt);
  EXPECT_THROW(ReadFileWhole(dir / "missing", 10), ELumiError);
}

TEST(FileRead, PipesDevicesAndLinksToThemAreRefusedAtOnce) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  for (const std::string& path : {dir / "fifo", dir / "zero", std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    try {
      ReadFileWhole(path, 1 << 20);
      ADD_FAILURE() << "read";
    } catch (const ELumiError& e) {
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // The INI store (settings, scenes, header texts) reads through here too.
    EXPECT_THROW(TMemIniFile ini(path), ELumiError);
  }
}

TEST(FileRead, AnIniFileAboveItsCapIsRefused) {
  TTempDir dir;
  WriteFile(dir / "big.ini", "[Config]\nSpeed=1\n" + std::string(2000, ';'));
  EXPECT_THROW(TMemIniFile ini(dir / "big.ini", 1000), ELumiError);
  TMemIniFile ini(dir / "big.ini", 4000);
  EXPECT_EQ(ini.ReadInteger("Config", "Speed", 0), 1);
}

}  // namespace
