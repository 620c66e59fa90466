// Replacing a file in one step: the target is either the old file or the new one, never
// a part of either, and no temporary file stays behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/uAtomicFile.h"
#include "core/uErrors.h"
#include "support/uTestFiles.h"
#include "support/uTestFullDisk.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Runs the whole cycle of open, write and commit. If a step throws, f is destroyed on the way out,
// so the failure tests below also cover the removal of the temporary file.
void Replace(const std::string& target, const std::string& content) {
  TAtomicFile f(target);
  f.Write(content.data(), content.size());
  f.Commit();
}

// The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
// stat follows links, so a link reports its target's mode.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheContentAndKeepsTheMode) {
  TTempDir dir;
  WriteFile(dir / "t", "old content that is longer");
  ASSERT_EQ(::chmod((dir / "t").c_str(), 0640), 0);
  Replace(dir / "t", "new");
  EXPECT_EQ(ReadFile(dir / "t"), "new");
  EXPECT_EQ(ModeOf(dir / "t"), 0640u);
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t"});
}

TEST(AtomicFile, ANewFileTakesTheUmask) {
  TTempDir dir;
  // The umask belongs to the whole process, so it is put back before the checks. Under 027, 0666
  // leaves 0640 for the plain file and 0777 leaves 0750 for the second one.
  const mode_t old = ::umask(027);
  Replace(dir / "n", "x");
  TAtomicFile f(dir / "exe", 0777);
  f.Write("y", 1);
  f.Commit();
  ::umask(old);
  EXPECT_EQ(ModeOf(dir / "n"), 0640u);
  EXPECT_EQ(ModeOf(dir / "exe"), 0750u);
}

TEST(AtomicFile, AddedBitsJoinAnExistingMode) {
  TTempDir dir;
  WriteFile(dir / "t", "x");
  ASSERT_EQ(::chmod((dir / "t").c_str(), 0600), 0);
  const mode_t old = ::umask(022);
  // The target exists, so its own 0600 is the base and 0777 plays no part. The added 0111 loses
  // nothing to umask 022, which holds write bits only: 0600 | 0111 = 0711.
  TAtomicFile f(dir / "t", 0777, 0111);
  f.Commit();
  ::umask(old);
  EXPECT_EQ(ModeOf(dir / "t"), 0711u);
}

TEST(AtomicFile, WithoutCommitTheTargetStaysAndTheTemporaryFileGoes) {
  TTempDir dir;
  WriteFile(dir / "t", "old");
  {
    // The inner block ends f's life without a Commit, so its destructor has to delete the
    // temporary file before the folder is listed.
    TAtomicFile f(dir / "t");
    f.Write("new, never committed", 20);
    EXPECT_TRUE(Exists(f.TempPath()));
  }
  EXPECT_EQ(ReadFile(dir / "t"), "old");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t"});
}

TEST(AtomicFile, ALinkStaysALinkToTheReplacedFile) {
  TTempDir dir;
  WriteFile(dir / "real", "old");
  ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
  Replace(dir / "link", "new");
  struct stat st {};
  // lstat looks at the link itself. A plain rename onto "link" would have put a regular file in
  // its place and left "real" with the old content.
  ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir / "real"), "new");
}

TEST(AtomicFile, RefusedTargetsThrowAndLeaveNothing) {
  TTempDir dir;
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The last name lies in a folder that does not exist; the listing below also shows that it was
  // not created.
  for (const char* name : {"folder", "fifo", "missing/t"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Replace(dir / name, "x"), ELumiError);
  }
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"fifo", "folder"}));
}

// A file-size limit makes the write fail half way (SIGXFSZ ignored, as the programs do).
TEST(AtomicFile, AFileSizeLimitLeavesTheOldFile) {
  TTempDir dir;
  const std::string old(3000, 'o');
  WriteFile(dir / "t", old);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The old 3000 bytes fit under the limit and the new 10000 do not. Only the soft limit is
  // lowered, so the saved value can be restored without privileges. SIGXFSZ has to be ignored
  // first, since by default it ends the process instead of letting the write fail.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    Replace(dir / "t", std::string(10000, 'n'));
    ADD_FAILURE() << "the write past the limit succeeded";
  } catch (const ELumiError& e) {
    EXPECT_NE(std::string(e.what()).find("left as it was"), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadFile(dir / "t"), old);
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t"});
}

TEST(AtomicFile, AFullFilesystemLeavesTheOldFile) {
  TFullDisk disk(64);
  if (!disk.Ready()) GTEST_SKIP() << disk.Reason();
  const std::string old(5000, 'o');
  WriteFile(disk / "t", old);
  // The old file is written before the space is used up, so only the replacement can run out of
  // room.
  disk.Fill();
  EXPECT_THROW(Replace(disk / "t", std::string(20000, 'n')), ELumiError);
  EXPECT_EQ(ReadFile(disk / "t"), old);
  disk.Free();
  EXPECT_EQ(ListDir(disk.Path()), std::vector<std::string>{"t"});
}

}  // namespace
