/*
 * Checks that one copy of the program at a time can hold a lock file, and that the search for the
 * lock's place copes with names already taken by something else. The first tests work on
 * TInstanceLock directly. The LockPlaceAttack tests point the environment at folders below FRoot,
 * plant files, links or folders there, and then let ExpectGuarded play a first copy in this
 * process and a second one in a forked child. The environment must be set before a lock path is
 * asked for, as the path is looked up from it at each call.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/uInstanceLock.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"

namespace lumi {
namespace {

using test::Exists;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  TTempDir dir;
  const std::string path = dir / "instance_lock_test";
  TInstanceLock first, second;
  EXPECT_EQ(first.Acquire(path), TInstanceLock::lrAcquired);
  // Both holders live in one process, so a lock owned by the process as a whole, like an fcntl
  // record lock, would wrongly let the second one in.
  EXPECT_EQ(second.Acquire(path), TInstanceLock::lrHeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire(path), TInstanceLock::lrAcquired);
}

TEST(InstanceLock, AProcessThatDiesLeavesNoLockBehind) {
  TTempDir dir;
  const std::string path = dir / "instance_lock_crash_test";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TInstanceLock lock;
    // _exit runs no destructors, so Release is not reached through the lock object and only the
    // end of the process can free the lock. Status 3 tells that the child never held it, in which
    // case the rest would prove nothing.
    _exit(lock.Acquire(path) == TInstanceLock::lrAcquired ? 0 : 3);  // dies holding it
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  TInstanceLock next;
  EXPECT_EQ(next.Acquire(path), TInstanceLock::lrAcquired);
}

TEST(InstanceLock, UnopenableFileMeansNoGuardButAPlantedOneIsRefused) {
  TTempDir dir;
  TInstanceLock lock;
  // A missing folder gives lrUnavailable, while a name occupied by a link, a FIFO or a folder
  // gives lrTaken. The same lock object goes through all four tries.
  EXPECT_EQ(lock.Acquire("/nonexistent-dir-lumi/x"), TInstanceLock::lrUnavailable);
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(lock.Acquire(dir / "link"), TInstanceLock::lrTaken);
  // The link dangles, so a target that exists now would have been created through it.
  EXPECT_FALSE(Exists(dir / "target"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(lock.Acquire(dir / "fifo"), TInstanceLock::lrTaken);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  EXPECT_EQ(lock.Acquire(dir / "folder"), TInstanceLock::lrTaken);
}

// A user id that no account has, for files planted as "someone else's".
uid_t UnusedUid() {
  uid_t uid = 43210;
  while (::getpwuid(uid)) ++uid;
  return uid;
}

// Runs `lockPath` in a child process (a second copy starting afresh) and answers what its
// Acquire gave.
int AcquireInAnotherProcess(const std::function<std::string()>& lockPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    TInstanceLock lock;
    // The result travels as the exit status. The offset of 10 keeps it apart from a child that
    // ends with a small status of its own, and a child killed by a signal is answered as -1.
    // lockPath runs in the child, so the second copy searches for its place afresh.
    _exit(10 + lock.Acquire(lockPath()));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -1;
}

// The attacks on the lock's place: whatever was planted, the first copy takes a lock, a
// second copy is refused while the first holds it, and the planted thing is left alone.
class LockPlaceAttack : public ::testing::Test {
protected:
  // The cache folder is only named, not made, so whoever wants the lock there has to create it.
  // The fixture, and with it FRoot, is new for each test.
  void SetUp() override {
    ASSERT_EQ(::mkdir((FRoot / "run").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((FRoot / "tmp").c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", (FRoot / "run").c_str(), 1);
    setenv("TMPDIR", (FRoot / "tmp").c_str(), 1);
    setenv("XDG_CACHE_HOME", (FRoot / "cache").c_str(), 1);
  }
  // FRoot is deleted after this, so the variables must not go on pointing into it.
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
  }
  // No folder of the user's own can hold a lock: only the shared temporary folder is left.
  void NoCacheFolder() {
    // A path that leads through a regular file can't be created even by root, whom permission bits
    // alone would not stop.
    WriteFile(FRoot / "file", "a file where the cache folder should be");
    setenv("XDG_CACHE_HOME", (FRoot / "file/cache").c_str(), 1);
  }

  // Plays both copies for the lock that `lockPath` finds; `planted` must stay as it was.
  void ExpectGuarded(const std::function<std::string()>& lockPath, const std::string& planted) {
    const std::string before = ReadFile(planted);
    TInstanceLock first;
    const std::string path = lockPath();
    EXPECT_NE(path, planted);
    EXPECT_EQ(first.Acquire(path), TInstanceLock::lrAcquired) << path;
    // The child must arrive at the same file as the first copy. Had it moved on to another place,
    // it would get lrAcquired there and both copies would run.
    EXPECT_EQ(AcquireInAnotherProcess(lockPath), TInstanceLock::lrHeldElsewhere) << path;
    first.Release();
    EXPECT_EQ(AcquireInAnotherProcess(lockPath), TInstanceLock::lrAcquired) << path;
    EXPECT_EQ(ReadFile(planted), before);
  }

  TTempDir FRoot;
};

// Path is a function and not a stored string, so it sees the environment that the test has just
// set. Name must equal the file name Path uses, or the planted files would lie beside the real
// place and the tests would pass without testing anything.
struct TLockName {
  const char* Name;
  std::string (*Path)();
} const kLocks[] = {{"ZQStndAlneScreenSaverSemaphore", InstanceLockPath},
                    {"ZQStndAlneScreenSaverSound", SoundOwnerLockPath}};

TEST_F(LockPlaceAttack, AnotherUsersFileAtTheLockPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
  for (const auto& lock : kLocks) {
    SCOPED_TRACE(lock.Name);
    const std::string planted = FRoot / "run/" + lock.Name;
    WriteFile(planted, "theirs");
    ASSERT_EQ(::chown(planted.c_str(), UnusedUid(), UnusedUid()), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0644), 0);
    ExpectGuarded(lock.Path, planted);
  }
}

TEST_F(LockPlaceAttack, ALinkAtTheLockPath) {
  for (const auto& lock : kLocks) {
    SCOPED_TRACE(lock.Name);
    const std::string victim = FRoot / (std::string("victim-") + lock.Name);
    WriteFile(victim, "precious");
    const std::string planted = FRoot / "run/" + lock.Name;
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    // The link's target is handed over, not the link, as it is the target's content that must
    // survive. An answer that still named the link would fail in Acquire, which gives lrTaken for
    // links.
    ExpectGuarded(lock.Path, victim);
  }
}

TEST_F(LockPlaceAttack, ARuntimeFolderThatOthersMayWriteTo) {
  ASSERT_EQ(::chmod((FRoot / "run").c_str(), 0777), 0);
  for (const auto& lock : kLocks) {
    SCOPED_TRACE(lock.Name);
    const std::string planted = FRoot / "run/" + lock.Name;
    WriteFile(planted, "anyone's");
    ExpectGuarded(lock.Path, planted);
    // A different name in the same folder is not enough: the whole folder has to be avoided, as
    // others could replace files in it.
    EXPECT_EQ(lock.Path().find(FRoot / "run/"), std::string::npos);
  }
}

TEST_F(LockPlaceAttack, OurPrivateFolderNameTakenInTheTemporaryFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  NoCacheFolder();
  // The expected private folder carries the user id: for user 1000 it is tmp/lumivale-1000, and
  // the next names tried are that with .1, .2 and so on.
  const std::string folder = FRoot / "tmp/lumivale-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir((FRoot / "theirs").c_str(), 0777), 0);
  ASSERT_EQ(::symlink((FRoot / "theirs").c_str(), folder.c_str()), 0);
  if (::geteuid() == 0) {
    // And the next name: a folder of another user, open to everyone.
    ASSERT_EQ(::mkdir((folder + ".1").c_str(), 0777), 0);
    ASSERT_EQ(::chown((folder + ".1").c_str(), UnusedUid(), UnusedUid()), 0);
  }
  for (const auto& lock : kLocks) {
    SCOPED_TRACE(lock.Name);
    ExpectGuarded(lock.Path, FRoot / "theirs/" + lock.Name);
    // rfind from position 0 asks whether the path begins with the folder's name and a dot, so the
    // bare name, which is the link, does not count.
    EXPECT_EQ(lock.Path().rfind(folder + ".", 0), 0u) << lock.Path();
    EXPECT_TRUE(test::ListDir(FRoot / "theirs").empty());
  }
  struct stat st {};
  // Root has also planted .1, so its lock ends up in .2, other users' in .1. The mask 07777 takes
  // in the set-id and sticky bits, so the folder must have exactly mode 0700.
  ASSERT_EQ(::stat((folder + (::geteuid() == 0 ? ".2" : ".1")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(LockPlaceAttack, EveryPlaceTakenRefusesRatherThanPlayingUnguarded) {
  unsetenv("XDG_RUNTIME_DIR");
  NoCacheFolder();
  const std::string folder = FRoot / "tmp/lumivale-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir((FRoot / "theirs").c_str(), 0777), 0);
  ASSERT_EQ(::symlink((FRoot / "theirs").c_str(), folder.c_str()), 0);
  // With the bare name this takes eight names, the last of them ending in .7. A longer search in
  // the lock's code would need more links here, or it would find a free name.
  for (int k = 1; k < 8; ++k)
    ASSERT_EQ(::symlink((FRoot / "theirs").c_str(), (folder + "." + std::to_string(k)).c_str()), 0);
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire(InstanceLockPath()), TInstanceLock::lrTaken);
  EXPECT_TRUE(TInstanceLock::Refused(TInstanceLock::lrTaken));
  EXPECT_TRUE(test::ListDir(FRoot / "theirs").empty());
}

// A throwaway account made for one test (root only), removed with its files afterwards.
class TSecondUser {
public:
  TSecondUser() {
    if (::geteuid() != 0) return;
    // The process id keeps test runs apart, cut to five digits to keep the name short: 1234567
    // gives lumitest34567.
    FName = "lumitest" + std::to_string(::getpid() % 100000);
    if (std::system(("useradd --no-create-home --shell /usr/sbin/nologin " + FName + " 2>/dev/null").c_str()) != 0)
      return;
    if (const passwd* pw = ::getpwnam(FName.c_str())) FUid = pw->pw_uid, FGid = pw->pw_gid;
  }
  ~TSecondUser() {
    if (FUid != 0) std::system(("userdel " + FName + " 2>/dev/null").c_str());
  }
  bool Made() const { return FUid != 0; }
  uid_t Uid() const { return FUid; }
  gid_t Gid() const { return FGid; }

private:
  std::string FName;
  // 0 means that no account was made. It can't be mistaken for a real result, since 0 is root's
  // own id.
  uid_t FUid = 0;
  gid_t FGid = 0;
};

// With no private runtime folder, another local user who makes every name of ours in the
// shared temporary folder first (folders of their own, or links) locks no one out: the
// lock lives in the user's cache folder, in $XDG_CACHE_HOME or under the home.
TEST_F(LockPlaceAttack, AnotherUserCannotLockUsOutThroughTheTemporaryFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  TSecondUser other;
  if (!other.Made()) std::printf("no second user (not root, or useradd failed): their names are links\n");
  const std::string folder = FRoot / "tmp/lumivale-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir((FRoot / "theirs").c_str(), 0777), 0);
  // The same eight names as above, k = 0 being the one without a suffix. Unlike there, the cache
  // folder stays usable, so the search should not need any of them.
  for (int k = 0; k < 8; ++k) {
    const std::string name = k == 0 ? folder : folder + "." + std::to_string(k);
    if (other.Made()) {
      ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
      ASSERT_EQ(::chown(name.c_str(), other.Uid(), other.Gid()), 0);
    } else {
      ASSERT_EQ(::symlink((FRoot / "theirs").c_str(), name.c_str()), 0);
    }
  }
  struct {
    const char* name;
    const char* cacheHome;  // nullptr: unset, the home's .cache
    std::string expectedFolder;
  } const places[] = {{"XDG_CACHE_HOME", "cache", FRoot / "cache/lumivale/"},
                      {"the home", nullptr, FRoot / "home/.cache/lumivale/"}};
  // Neither this home nor the cache folder exists yet, so the lock's code has to make the folders
  // itself. The guard must outlive the loop, whose second round finds its place through HOME.
  test::TEnvGuard home("HOME", FRoot / "home");
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    if (place.cacheHome) setenv("XDG_CACHE_HOME", (FRoot / place.cacheHome).c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    for (const auto& lock : kLocks) {
      SCOPED_TRACE(lock.Name);
      EXPECT_EQ(lock.Path(), place.expectedFolder + lock.Name);
      // Nothing is planted at theirs/none. What matters here is the play of the two copies, and
      // the listing of theirs after the loop shows whether anything was written there.
      ExpectGuarded(lock.Path, FRoot / "theirs/none");
    }
    struct stat st {};
    ASSERT_EQ(::stat(place.expectedFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  EXPECT_TRUE(test::ListDir(FRoot / "theirs").empty());
  // Only real folders are listed here. Without a second user the names are links to theirs, which
  // has just been checked.
  for (int k = 0; k < 8 && other.Made(); ++k)
    EXPECT_TRUE(test::ListDir(k == 0 ? folder : folder + "." + std::to_string(k)).empty());
}

}  // namespace
}  // namespace lumi
