#pragma once
// A second local user for tests of what another person on the machine can do: a throwaway
// account made when the test runs as root (useradd), removed with its home when the object
// goes. Without root, or without useradd, Ready() is false and Reason() says why, for
// GTEST_SKIP. Single-threaded use; AsUser forks, so call it before starting threads.
#include <sys/types.h>

#include <functional>
#include <string>

namespace lumi::test {

class TSecondUser {
public:
  TSecondUser();
  ~TSecondUser();
  TSecondUser(const TSecondUser&) = delete;
  TSecondUser& operator=(const TSecondUser&) = delete;

  bool Ready() const { return FReady; }
  const std::string& Reason() const { return FReason; }
  const std::string& Name() const { return FName; }
  uid_t Uid() const { return FUid; }
  gid_t Gid() const { return FGid; }
  const std::string& Home() const { return FHome; }  // made by useradd, owned by the user

  // Runs `action` in a child process that has become the user (groups, gid, uid; HOME set
  // to its home); answers true when the action returned true.
  bool AsUser(const std::function<bool()>& action) const;

private:
  bool FReady = false;
  std::string FReason, FName, FHome;
  uid_t FUid = 0;
  gid_t FGid = 0;
};

// A folder anyone may create files in, sticky like the system's temporary folder (mode
// 1777), below the test's own temporary folder; removed with what is in it.
class TSharedDir {
public:
  TSharedDir();
  ~TSharedDir();
  TSharedDir(const TSharedDir&) = delete;
  TSharedDir& operator=(const TSharedDir&) = delete;
  const std::string& Path() const { return FPath; }  // ends in '/'
  std::string operator/(const std::string& name) const { return FPath + name; }

private:
  std::string FPath;
};

}  // namespace lumi::test
