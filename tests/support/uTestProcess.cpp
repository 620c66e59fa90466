/*
 * Changes and measures the test's own process and runs other programs through the shell. Run
 * collects output through a pipe, while RunMeasured forks by itself because it needs the child's
 * resource usage from wait4. ToolTest builds on Run and StudioPath.
 */
#include "support/uTestProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>

#include "support/uTestFiles.h"

namespace lumi::test {

TEnvGuard::TEnvGuard(std::string name, const std::optional<std::string>& value) : FName(std::move(name)) {
  // Copied at once, since setenv may invalidate the pointer from getenv.
  if (const char* old = std::getenv(FName.c_str())) FOld = old;
  if (value) ::setenv(FName.c_str(), value->c_str(), 1);
  else ::unsetenv(FName.c_str());
}

TEnvGuard::~TEnvGuard() {
  if (FOld) ::setenv(FName.c_str(), FOld->c_str(), 1);
  else ::unsetenv(FName.c_str());
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int Run(const std::string& cmd, std::string* output) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunMeasured(const std::string& cmd, long& peakKb) {
  peakKb = 0;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit keeps the child from running the parent's exit handlers
    // or flushing its buffers twice.
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0)
    if (errno != EINTR) return -1;
  // The shell's usage counts that of the programs it waited for: the largest of them.
  peakKb = ru.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t VirtualSize() {
  const std::string status = ReadFile("/proc/self/status");
  const size_t at = status.find("VmSize:");
  // Skips the 7 characters of "VmSize:"; the value is in kB, hence the factor 1024.
  return at == std::string::npos ? 0 : std::stoul(status.substr(at + 7)) * 1024;
}

void CapAddressSpace(size_t headroom) {
  rlimit lim{};
  getrlimit(RLIMIT_AS, &lim);
  // Only the soft limit changes; the hard limit read above is written back as it was.
  lim.rlim_cur = VirtualSize() + headroom;
  setrlimit(RLIMIT_AS, &lim);
}

std::string StudioPath() {
  const char* s = std::getenv("LUMI_STUDIO");
  return s ? s : "";
}

void ToolTest::SetUp() {
  if (StudioPath().empty()) GTEST_SKIP() << "LUMI_STUDIO is not set";
}

// Qualified because testing::Test has a member Run that would be found first. The args go to the
// shell as they are, so callers quote them.
int ToolTest::Studio(const std::string& args, std::string* out) { return test::Run(Quote(StudioPath()) + " " + args, out); }

}  // namespace lumi::test
