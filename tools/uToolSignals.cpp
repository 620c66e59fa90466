#include "tools/uToolSignals.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "core/uAtomicFile.h"
#include "core/uTempDir.h"

namespace lumi::tool {

namespace {

std::atomic<bool> g_signalled{false};
std::atomic<bool> g_started{false};
sigset_t g_watched;  // written before the watcher starts, read only by it afterwards

// The watcher. A plain pthread with nothing on the heap: a tool that ends right after
// starting it (--help) must leave nothing behind that a leak check would count.
void* Watch(void*) {
  g_started.store(true);
  int sig = 0;
  while (sigwait(&g_watched, &sig) != 0) {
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
}

}  // namespace

int UnlessSignalled(int exitCode) {
  while (g_signalled.load()) pause();
  return exitCode;
}

void InstallCleanupOnSignals() {
  sigemptyset(&g_watched);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&g_watched, sig);
  }
  // Threads started later (object pictures, GIF frames) inherit the mask.
  if (pthread_sigmask(SIG_BLOCK, &g_watched, nullptr) != 0) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t watcher;
  if (pthread_create(&watcher, &attr, Watch, nullptr) != 0) {
    pthread_sigmask(SIG_UNBLOCK, &g_watched, nullptr);  // no watcher: the signals act as before
  } else {
    // Until the thread runs, what its start needed sits where no leak check looks: a tool
    // that ended at once (--help) was counted as leaking it.
    while (!g_started.load()) sched_yield();
  }
  pthread_attr_destroy(&attr);
}

}  // namespace lumi::tool
