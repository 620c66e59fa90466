#pragma once
// A small filesystem of its own for tests that replay a full disk: a tmpfs mounted on a
// fresh folder when the test runs as root (unmounted again at the end). Without root, or
// where mounting is not allowed, Ready() is false and Reason() says why, for GTEST_SKIP.
#include <string>

namespace lumi::test {

class TFullDisk {
public:
  explicit TFullDisk(int kilobytes = 256);
  ~TFullDisk();
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  bool Ready() const { return FReady; }
  const std::string& Reason() const { return FReason; }
  // The mount point, ending in '/'.
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + name; }
  // Fills what is left with a filler file, so that the next write fails with ENOSPC.
  void Fill();
  // Removes the filler again.
  void Free();

private:
  std::string FPath, FReason;
  bool FReady = false;
};

}  // namespace lumi::test
