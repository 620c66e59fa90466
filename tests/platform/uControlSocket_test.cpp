#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/uControlSocket.h"
#include "support/uTestFiles.h"
#include "support/uTestSecondUser.h"

namespace lumi {
namespace {

using test::TTempDir;
using test::WriteFile;

// Serves on a thread of its own until stopped, answering "re: " and the command.
class TServingThread {
public:
  explicit TServingThread(TControlServer& server) : FServer(server), FThread([this] { Run(); }) {}
  ~TServingThread() {
    FStop = true;
    FThread.join();
  }

private:
  void Run() {
    while (!FStop) {
      pollfd p{FServer.Fd(), POLLIN, 0};
      if (poll(&p, 1, 20) > 0) FServer.Serve([](const std::string& c) { return "re: " + c; });
    }
  }
  TControlServer& FServer;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

TEST(ControlSocket, CommandsAreAnsweredLineByLineAndTheSocketIsPrivate) {
  TTempDir dir;
  const std::string path = dir / "lumivale-wallpaper.sock";
  {
    TControlServer server;
    ASSERT_EQ(server.Listen(path), "");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TServingThread serving(server);
    for (const std::string command : {"stop", "play LEFT /a path/with spaces.scr", ""}) {
      std::string reply;
      EXPECT_EQ(SendControl(path, command, reply), "");
      EXPECT_EQ(reply, "re: " + command);
    }
  }
  // The server's end takes its socket file along.
  struct stat st {};
  EXPECT_NE(lstat(path.c_str(), &st), 0);
  std::string reply;
  EXPECT_NE(SendControl(path, "stop", reply), "");
}

TEST(ControlSocket, AStaleSocketIsReplacedAndAnyOtherFileIsLeftAlone) {
  TTempDir dir;
  const std::string path = dir / "lumivale-wallpaper.sock";
  {
    // A copy that crashed leaves its socket file: the next one listens there all the same.
    TControlServer crashed;
    ASSERT_EQ(crashed.Listen(path), "");
    TControlServer next;
    EXPECT_EQ(next.Listen(path), "");
  }
  WriteFile(path, "not a socket");
  TControlServer server;
  EXPECT_NE(server.Listen(path), "");
  EXPECT_EQ(test::ReadFile(path), "not a socket");
}

int RawConnect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(ControlSocket, SilentAndLongWindedPeersAreHungUpOn) {
  TTempDir dir;
  const std::string path = dir / "s.sock";
  TControlServer server;
  ASSERT_EQ(server.Listen(path), "");
  int answered = 0;
  auto handler = [&](const std::string&) {
    ++answered;
    return std::string("no");
  };
  // One that connects and says nothing: Serve comes back after the peer's time is up.
  const int silent = RawConnect(path);
  ASSERT_GE(silent, 0);
  server.Serve(handler);
  char c = 0;
  EXPECT_EQ(read(silent, &c, 1), 0);
  close(silent);
  // One whose line never ends within the limit.
  std::thread longWinded([&] {
    std::string reply;
    EXPECT_NE(SendControl(path, std::string(TControlServer::kMaxLine + 10, 'x'), reply, 3000), "");
  });
  pollfd p{server.Fd(), POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 5000), 0);
  server.Serve(handler);
  longWinded.join();
  EXPECT_EQ(answered, 0);
}

TEST(ControlSocket, AnotherUsersPeerIsNotHeardNorAnswered) {
  test::TSecondUser other;
  if (!other.Ready()) GTEST_SKIP() << other.Reason();
  test::TSharedDir shared;
  const std::string ours = shared / "ours.sock";
  TControlServer server;
  ASSERT_EQ(server.Listen(ours), "");
  // Opened to everyone here on purpose: the uid check must hold on its own.
  chmod(ours.c_str(), 0777);
  std::atomic<int> heard{0};
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) {
      pollfd p{server.Fd(), POLLIN, 0};
      if (poll(&p, 1, 20) > 0) server.Serve([&](const std::string&) {
          ++heard;
          return std::string("ok");
        });
    }
  });
  // A raw client: SendControl would itself refuse a listener of another user.
  const bool refused = other.AsUser([&] {
    const int fd = RawConnect(ours);
    if (fd < 0) {
      std::perror("connect");
      return false;
    }
    // The server may hang up before the line is sent: no signal for that, and no answer.
    (void)send(fd, "stop\n", 5, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    // Hung up on, unanswered (a reset: the line it sent was never read).
    const bool ok = poll(&p, 1, 5000) > 0 && read(fd, &c, 1) <= 0;
    close(fd);
    return ok;
  });
  stop = true;
  serving.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(heard.load(), 0);
}

}  // namespace
}  // namespace lumi
