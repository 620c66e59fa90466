#pragma once
// The wallpaper's control socket: a Unix stream socket beside the wallpaper's lock (a
// folder only the user may enter, platform/uInstanceLock.h), on which the copy that
// plays takes one-line commands from later starts ("stop", "pause", "play NAME PATH",
// ...) and answers each with one line. Only the user's own processes are heard: the
// socket is 0600 in a private folder, and each peer's uid is checked again
// (SO_PEERCRED) before a byte is read.
//
// Contract. TControlServer: Listen once the lock is held (a socket file left by a copy
// that crashed is replaced; the lock says none other listens); then Serve whenever Fd is
// readable, or once a frame, on the player's thread: it never waits for a peer longer
// than kPeerTimeoutMs. Destroying the server removes the socket file. SendControl is for
// the starting copy, any thread.
#include <functional>
#include <string>

namespace lumi {

// The socket's path beside the lock at lockPath.
std::string ControlSocketPath(const std::string& lockPath);

class TControlServer {
public:
  static constexpr int kPeerTimeoutMs = 1000;
  // Longest command line taken; a longer one is refused.
  static constexpr size_t kMaxLine = 8192;

  TControlServer() = default;
  ~TControlServer();
  TControlServer(const TControlServer&) = delete;
  TControlServer& operator=(const TControlServer&) = delete;

  // "" or why it cannot listen.
  std::string Listen(const std::string& path);
  int Fd() const { return FFd; }
  // Answers every peer waiting now: handler gets the command line (without its newline)
  // and answers the reply line. A peer of another user, or one that says nothing in time,
  // is hung up on.
  void Serve(const std::function<std::string(const std::string& command)>& handler);

private:
  void Answer(int peer, const std::function<std::string(const std::string&)>& handler);

  int FFd = -1;
  std::string FPath;
};

// Sends command to the copy listening at path and reads its reply line into reply.
// "" or why it could not (nobody listens, no answer in time).
std::string SendControl(const std::string& path, const std::string& command, std::string& reply,
                        int timeoutMs = 5000);

}  // namespace lumi
