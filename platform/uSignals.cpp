#include "platform/uSignals.h"

#include <atomic>
#include <csignal>

#include "platform/uCloseDeadline.h"

namespace lumi {
namespace {
volatile std::sig_atomic_t g_stop = 0;
std::atomic<bool> g_resumed{false};  // lock-free, so safe to set from a handler
extern "C" void OnStopSignal(int) {
  g_stop = 1;
  AnnounceClose();  // the close that follows is bounded, whatever it waits for
}
extern "C" void OnContinue(int) { g_resumed.store(true, std::memory_order_relaxed); }
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a sleeping wait returns early
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, nullptr);
  // Past a file-size limit a write fails with an error its writer reports, instead of
  // killing the player with its temporary files left behind.
  signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() { return g_stop != 0; }
void RequestStop() { g_stop = 1; }
bool TakeResumed() { return g_resumed.exchange(false, std::memory_order_relaxed); }

}  // namespace lumi
