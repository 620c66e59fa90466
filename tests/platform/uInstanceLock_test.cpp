#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/uInstanceLock.h"

namespace lumi {
namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  const std::string path = std::string(LUMI_BINARY_DIR) + "/instance_lock_test";
  std::remove(path.c_str());
  TInstanceLock first, second;
  EXPECT_EQ(first.Acquire(path), TInstanceLock::lrAcquired);
  EXPECT_EQ(second.Acquire(path), TInstanceLock::lrHeldElsewhere);
  first.Release();
  EXPECT_EQ(second.Acquire(path), TInstanceLock::lrAcquired);
  second.Release();
  std::remove(path.c_str());
}

TEST(InstanceLock, AProcessThatDiesLeavesNoLockBehind) {
  const std::string path = std::string(LUMI_BINARY_DIR) + "/instance_lock_crash_test";
  std::remove(path.c_str());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TInstanceLock lock;
    lock.Acquire(path);
    _exit(lock.Acquire(path) == TInstanceLock::lrAcquired ? 0 : 3);  // dies holding it
  }
  int status = 0;
  waitpid(pid, &status, 0);
  TInstanceLock next;
  EXPECT_EQ(next.Acquire(path), TInstanceLock::lrAcquired);
  std::remove(path.c_str());
}

TEST(InstanceLock, UnopenableFileMeansNoGuard) {
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire("/nonexistent-dir-lumi/x"), TInstanceLock::lrUnavailable);
}

}  // namespace
}  // namespace lumi
