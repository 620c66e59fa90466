#include "tools/uToolSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "core/uAtomicFile.h"
#include "core/uTempDir.h"

namespace lumi::tool {

namespace {
std::atomic<bool> g_signalled{false};
}  // namespace

int UnlessSignalled(int exitCode) {
  while (g_signalled.load()) pause();
  return exitCode;
}

void InstallCleanupOnSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&set, sig);
  }
  // Threads started later (object pictures, GIF frames) inherit the mask.
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    g_signalled.store(true);
    // Half-written files first: a project copy being saved may sit in a run folder.
    DiscardAllAtomicFiles();
    RemoveAllRunFolders();
    // End by the signal itself: back to its default action, let it through on this thread.
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
  }).detach();
}

}  // namespace lumi::tool
