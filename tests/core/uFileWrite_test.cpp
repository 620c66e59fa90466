// Whole-file writing: the target holds the old or the new bytes, never a part.
#include "core/uFileWrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/uErrors.h"
#include "support/uTestFiles.h"

using namespace lumi;
using namespace lumi::test;

TEST(FileWrite, ReplacesTheContentAndLeavesNothingBeside) {
  TTempDir dir;
  const std::string path = dir / "a.ini";
  struct Case {
    const char* name;
    bool existing;
  } cases[] = {{"new file", false}, {"replacing a longer file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.existing) WriteFile(path, "a much longer old content\r\n");
    WriteFileWhole(path, "new");
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"a.ini"});
  }
}

TEST(FileWrite, KeepsTheModeOfTheFileItReplaces) {
  TTempDir dir;
  const std::string path = dir / "a.ini";
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteFileWhole(path, "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(FileWrite, AFailedWriteKeepsTheOldFileAndRemovesItsOwn) {
  TTempDir dir;
  // A folder where the file should be: the rename at the end fails, after the bytes were
  // written beside it.
  ASSERT_EQ(::mkdir((dir / "Sea.ini").c_str(), 0700), 0);
  try {
    WriteFileWhole(dir / "Sea.ini", "new");
    FAIL() << "no error";
  } catch (const ELumiError& e) {
    EXPECT_NE(std::string(e.what()).find("Sea.ini"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"Sea.ini"});
  // A missing folder fails before anything is written.
  EXPECT_THROW(WriteFileWhole(dir / "none/Sea.ini", "new"), ELumiError);
}

TEST(FileWrite, ALinkAtThePathIsReplacedNotFollowed) {
  TTempDir dir;
  WriteFile(dir / "victim", "keep");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "a.ini").c_str()), 0);
  WriteFileWhole(dir / "a.ini", "new");
  EXPECT_EQ(ReadFile(dir / "victim"), "keep");
  EXPECT_EQ(ReadFile(dir / "a.ini"), "new");
}

TEST(FileWrite, ForceDirectoriesMakesTheMissingFolders) {
  TTempDir dir;
  ForceDirectories(dir / "a/b/c/");
  ForceDirectories(dir / "a/b/c");  // all there already
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  WriteFile(dir / "file", "x");
  EXPECT_THROW(ForceDirectories(dir / "file/sub"), ELumiError);
}
