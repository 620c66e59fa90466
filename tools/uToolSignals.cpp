#include "tools/uToolSignals.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/uAtomicFile.h"
#include "core/uTempDir.h"

namespace lumi::tool {

namespace {

std::atomic<bool> g_signalled{false};
std::atomic<bool> g_started{false};
sigset_t g_watched;  // written before the watcher starts, read only by it afterwards
char g_limitMessage[256] = "lumivale-studio: stopped at the processor time limit\n";  // written before a limit is set, read by the watcher after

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
  if (sig == SIGXCPU) {
    // A limit this run set itself: a plain failure, not a crash.
    if (write(STDERR_FILENO, g_limitMessage, std::strlen(g_limitMessage)) < 0) {
    }
    _exit(1);
  }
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
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGXCPU}) {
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

void LimitWork(const char* what, int cpuSeconds, size_t headroom) {
  std::snprintf(g_limitMessage, sizeof g_limitMessage,
                "lumivale-studio: %s: stopped after %d s of processor time\n", what, cpuSeconds);
  rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 5};
  setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) {
      rlimit as{};
      getrlimit(RLIMIT_AS, &as);
      const rlim_t want = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
      if (as.rlim_cur == RLIM_INFINITY || as.rlim_cur > want) as.rlim_cur = want;
      setrlimit(RLIMIT_AS, &as);
    }
    std::fclose(f);
  }
#else
  (void)headroom;
#endif
}

}  // namespace lumi::tool
