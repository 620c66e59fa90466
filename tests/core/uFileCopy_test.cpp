// Reading a file for a copy into the user's folders: a regular file comes whole with its
// permission bits; a pipe is refused at once instead of hanging; with ownOnly a link is
// refused even when it points at a file of the user's own.
#include "core/uFileCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/uTestFiles.h"

using namespace lumi;
using namespace lumi::test;

namespace {

TEST(FileCopy, ARegularFileComesWholeWithItsMode) {
  TTempDir dir;
  const std::string path = dir / "a";
  WriteFile(path, std::string(70000, 'x') + "end");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  for (bool ownOnly : {false, true}) {
    std::string out = "stale", why;
    mode_t mode = 0;
    ASSERT_TRUE(ReadForCopy(path, ownOnly, out, mode, why)) << why;
    EXPECT_EQ(out.size(), 70003u);
    EXPECT_EQ(out.substr(out.size() - 3), "end");
    EXPECT_EQ(mode, 0640u);
    EXPECT_EQ(why, "");
  }
}

TEST(FileCopy, RefusalsNameTheFileAndTheReason) {
  TTempDir dir;
  WriteFile(dir / "a", "a");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "link").c_str()), 0);
  struct TCase {
    std::string Path;
    bool OwnOnly;
    std::string Why;
  };
  const TCase cases[] = {
      {dir / "fifo", false, "is not a regular file"},
      {dir / "fifo", true, "is not a regular file"},
      {dir / "link", true, "is a symbolic link"},
      {dir / "missing", false, "No such file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    std::string out, why;
    mode_t mode = 0;
    EXPECT_FALSE(ReadForCopy(c.Path, c.OwnOnly, out, mode, why));
    EXPECT_NE(why.find(c.Path), std::string::npos) << why;
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
  }
  // Without ownOnly a link is followed: the installed program may be reached through one.
  std::string out, why;
  mode_t mode = 0;
  EXPECT_TRUE(ReadForCopy(dir / "link", false, out, mode, why)) << why;
  EXPECT_EQ(out, "a");
}

}  // namespace
