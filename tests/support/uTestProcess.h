#pragma once
// The test's process: environment variables set for one test, shell commands, and the
// studio tool run as a separate program (ctest passes its path in LUMI_STUDIO).
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumi::test {

// Sets (or, with nullopt, unsets) an environment variable and restores it on destruction.
class TEnvGuard {
public:
  TEnvGuard(std::string name, const std::optional<std::string>& value);
  ~TEnvGuard();
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

std::string Quote(const std::string& s);  // for a shell command line

// Runs a shell command line, returns its exit status; stdout+stderr go to `output`.
int Run(const std::string& cmd, std::string* output = nullptr);
// Runs a shell command line and answers its exit status (-1 when killed) and, in peakKb,
// the largest resident size that the command's processes reached.
int RunMeasured(const std::string& cmd, long& peakKb);
// The process's address space now, in bytes (for limits a little above it).
size_t VirtualSize();
// Caps this process's address space at its size now plus `headroom` bytes, so that an
// allocation beyond it fails (for a forked death-test child only).
void CapAddressSpace(size_t headroom);
std::string StudioPath();  // LUMI_STUDIO, or empty when not set

// Tests that run lumivale-studio; skipped when LUMI_STUDIO is not set.
class ToolTest : public ::testing::Test {
protected:
  void SetUp() override;
  int Studio(const std::string& args, std::string* out);  // exit status, stdout+stderr
};

}  // namespace lumi::test
