/*
 * Carries one command line and one reply line per connection over a Unix stream socket, for both
 * ends. On the serving side Listen binds the path, then Serve accepts waiting peers one after
 * another and Answer takes each through uid check, read, handler and reply. SendControl is the
 * calling end: it connects, checks the listener's uid, sends and waits for the answer. Listen and
 * SendControl return an empty string for success, otherwise the reason.
 */
#include "platform/uControlSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumi {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& a) {
  a = sockaddr_un{};
  a.sun_family = AF_UNIX;
  // The size must stay below the array's, as the copy brings the terminating zero along: with
  // Linux's 108 bytes, 107 characters still fit.
  if (path.empty() || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads up to a newline within timeoutMs; false on a timeout, an end or a line too long.
bool ReadLine(int fd, std::string& line, int timeoutMs, size_t maxLine) {
  line.clear();
  char buf[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      // Whatever follows the newline in this chunk is dropped, so a connection carries a single
      // line.
      if (buf[i] == '\n') return line.size() <= maxLine;
      line += buf[i];
    }
    // Bounds a peer that sends no newline: with maxLine 8192 the line reaches at most 8192 + 512 =
    // 8704 bytes.
    if (line.size() > maxLine) return false;
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A peer that hung up gives an error here; without MSG_NOSIGNAL the SIGPIPE would end the
    // process by default.
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ControlSocketPath(const std::string& lockPath) {
  const size_t slash = lockPath.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : lockPath.substr(0, slash);
  return dir + "/lumivale-wallpaper.sock";
}

// FFd stays set only after a successful Listen, so the unlink cannot hit a path this server did
// not bind.
TControlServer::~TControlServer() {
  if (FFd < 0) return;
  close(FFd);
  unlink(FPath.c_str());
}

std::string TControlServer::Listen(const std::string& path) {
  sockaddr_un a;
  if (!FillAddress(path, a)) return path + ": too long for a socket's path";
  // Only a socket is replaced: any other file there is not ours to delete.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return path + ": something else is there";
    unlink(path.c_str());
  }
  // Non-blocking, so that accept4 in Serve returns once the queue is empty instead of holding the
  // player's thread.
  FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (FFd < 0) return std::string("cannot make a socket: ") + std::strerror(errno);
  // 0600 from its first moment: the mode comes from the umask at bind.
  const mode_t old = umask(0177);
  const int bound = bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  umask(old);
  if (bound != 0 || listen(FFd, 8) != 0) {
    // Taken before close, which may change errno.
    const std::string why = std::strerror(errno);
    close(FFd);
    FFd = -1;
    return path + ": " + why;
  }
  FPath = path;
  return {};
}

void TControlServer::Serve(const std::function<std::string(const std::string&)>& handler) {
  if (FFd < 0) return;
  for (;;) {
    const int peer = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR) continue;
      return;  // none waiting (EAGAIN), or nothing to be done about it now
    }
    Answer(peer, handler);
    close(peer);
  }
}

void TControlServer::Answer(int peer, const std::function<std::string(const std::string&)>& handler) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return;
  std::string line;
  if (!ReadLine(peer, line, kPeerTimeoutMs, kMaxLine)) return;
  // A failed write is ignored: the handler has already run, and the peer loses only its reply.
  WriteAll(peer, handler(line) + "\n");
}

// Each step runs only if the one before it succeeded, and all outcomes meet at the one close.
// After a failure reply may hold part of a line, so callers go by the returned text.
std::string SendControl(const std::string& path, const std::string& command, std::string& reply, int timeoutMs) {
  reply.clear();
  sockaddr_un a;
  if (!FillAddress(path, a)) return path + ": too long for a socket's path";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("cannot make a socket: ") + std::strerror(errno);
  std::string why;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    why = "no wallpaper plays (" + std::string(std::strerror(errno)) + ")";
  } else if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
    // Commands carry paths of ours: they go to no other user's process.
    why = path + ": the listener is another user's";
  } else if (!WriteAll(fd, command + "\n")) {
    why = "the wallpaper hung up";
  } else if (!ReadLine(fd, reply, timeoutMs, TControlServer::kMaxLine)) {
    why = "the wallpaper did not answer";
  }
  close(fd);
  return why;
}

}  // namespace lumi
