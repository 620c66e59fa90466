// The bound on the player's close: once a close is announced (by a stop signal or by the
// window), a process whose close then hangs (a sound server that never answers, a read in
// a stuck file system) still ends, with its run folder removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/uTempDir.h"
#include "platform/uCloseDeadline.h"
#include "platform/uSignals.h"
#include "support/uTestFiles.h"

namespace lumi {
namespace {

enum class TCloseBy { cbWindow, cbSignal };

// A child that makes its run folder, starts the close by `how` and then hangs for good.
// Answers the child's pid and the folder's path (sent back through a pipe).
pid_t HangingChild(TCloseBy how, const std::string& base, std::string& folder) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    InstallStopSignals();
    StartCloseDeadline(300);
    auto* run = new TRunFolder("deadline", base);
    const std::string path = run->Path();
    if (::write(fds[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(3);
    ::close(fds[1]);
    if (how == TCloseBy::cbSignal) ::raise(SIGTERM);
    else AnnounceClose();
    // The close's stuck wait.
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t n = 0, r;
  while ((r = ::read(fds[0], buf + n, sizeof buf - static_cast<size_t>(n))) > 0) n += r;
  ::close(fds[0]);
  folder.assign(buf, static_cast<size_t>(n));
  return pid;
}

TEST(CloseDeadline, AHungCloseStillEndsTheProcessAndRemovesItsRunFolder) {
  for (TCloseBy how : {TCloseBy::cbWindow, TCloseBy::cbSignal}) {
    SCOPED_TRACE(how == TCloseBy::cbWindow ? "closed by the window" : "closed by SIGTERM");
    test::TTempDir base;
    std::string folder;
    const pid_t pid = HangingChild(how, base.Path(), folder);
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(folder.empty());
    // A generous limit: the point is that it ends at all, not how fast.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the hung close held the process";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(test::Exists(folder)) << folder;
  }
}

}  // namespace
}  // namespace lumi
