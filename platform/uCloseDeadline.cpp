#include "platform/uCloseDeadline.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/uAtomicFile.h"
#include "core/uTempDir.h"

namespace lumi {
namespace {

// Plain data made ready before any signal can post: a semaphore with static storage and a
// detached pthread with nothing on the heap, so that a process that ends at once leaves
// nothing a leak check would count.
sem_t g_announced;
std::atomic<bool> g_ready{false};
std::atomic<bool> g_posted{false};
int g_deadlineMs = kCloseDeadlineMs;

void* Watch(void*) {
  while (sem_wait(&g_announced) != 0 && errno == EINTR) {
  }
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += g_deadlineMs / 1000;
  t.tv_nsec += static_cast<long>(g_deadlineMs % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
  // Still here: the orderly close is stuck somewhere. What the run wrote goes; the rest
  // (an open audio device, a thread in a read) ends with the process.
  DiscardAllAtomicFiles();
  RemoveAllRunFolders();
  _exit(0);
}

}  // namespace

bool StartCloseDeadline(int milliseconds) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return g_ready.load();
  g_deadlineMs = milliseconds > 0 ? milliseconds : kCloseDeadlineMs;
  if (sem_init(&g_announced, 0, 0) != 0) return false;
  // The watcher takes none of the stop signals: their handler runs on the other threads.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t watcher;
  const bool ok = pthread_create(&watcher, &attr, Watch, nullptr) == 0;
  pthread_attr_destroy(&attr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  g_ready.store(ok);
  // A close announced before the watcher was ready still counts.
  if (ok && g_posted.load()) sem_post(&g_announced);
  return ok;
}

void AnnounceClose() {
  if (g_posted.exchange(true)) return;
  if (g_ready.load()) sem_post(&g_announced);
}

}  // namespace lumi
