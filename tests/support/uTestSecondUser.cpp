/*
 * Makes a throwaway account, runs test actions in a forked child that has switched to it, and
 * makes a world-writable folder both users can reach. Without a ready account AsUser forks nothing
 * and returns false.
 */
#include "support/uTestSecondUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/uTestProcess.h"

namespace lumi::test {

TSecondUser::TSecondUser() {
  if (::geteuid() != 0) {
    FReason = "needs root to make a second user for the test (run the suite as root to cover this)";
    return;
  }
  // Short (useradd takes 32 characters) and unique per process.
  FName = "lumit" + std::to_string(::getpid());
  std::string out;
  if (Run("useradd -m -s /bin/sh " + Quote(FName), &out) != 0) {
    FReason = "cannot make a second user with useradd: " + out;
    // An empty name tells the destructor that there is no account to delete.
    FName.clear();
    return;
  }
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* res = nullptr;
  if (::getpwnam_r(FName.c_str(), &pw, buf.data(), buf.size(), &res) != 0 || !res) {
    // The name is kept here, so the destructor still removes the account.
    FReason = "the new user " + FName + " is not in the password database";
    return;
  }
  FUid = res->pw_uid;
  FGid = res->pw_gid;
  FHome = res->pw_dir ? res->pw_dir : "";
  FReady = true;
}

TSecondUser::~TSecondUser() {
  if (FName.empty()) return;
  Run("userdel -r -f " + Quote(FName));
}

bool TSecondUser::AsUser(const std::function<bool()>& action) const {
  if (!FReady) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // setuid comes last: it gives up the root rights that the other two calls need.
    if (::setgroups(0, nullptr) != 0 || ::setgid(FGid) != 0 || ::setuid(FUid) != 0) ::_exit(2);
    ::setenv("HOME", FHome.c_str(), 1);
    ::_exit(action() ? 0 : 1);
  }
  int status = 0;
  // Waits again when a signal interrupts the call.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TSharedDir::TSharedDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "lumi-shared-XXXXXX").string();
  std::vector<char> buf(templ.begin(), templ.end());
  // mkdtemp needs a terminated buffer that it can write the name into.
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return;
  FPath = std::string(buf.data()) + "/";
  ::chmod(buf.data(), 01777);
}

TSharedDir::~TSharedDir() {
  if (FPath.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace lumi::test
