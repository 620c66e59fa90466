// Starts a program and answers how long after the start its first picture reached the X
// server, as the preloaded first_picture_shim reports it: milliseconds on stdout. The
// program is then stopped with SIGTERM (SIGKILL if it lingers) and waited for.
//
//   launch_timer SHIM TIMEOUT_MS PROGRAM [ARGS...]
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long NowNs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int Reap(pid_t pid, int ms) {
  int status = 0;
  for (int i = 0; i < ms / 10; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return 1;
    usleep(10000);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: launch_timer SHIM TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  int fds[2];
  if (pipe(fds) != 0) return 2;
  char fdText[16];
  snprintf(fdText, sizeof fdText, "%d", fds[1]);
  setenv("LUMI_FIRST_PICTURE_FD", fdText, 1);
  const long long t0 = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("LD_PRELOAD", argv[1], 1);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  close(fds[1]);
  struct pollfd p = {fds[0], POLLIN, 0};
  char text[64] = {0};
  int ok = poll(&p, 1, atoi(argv[2])) == 1 && read(fds[0], text, sizeof text - 1) > 0 && text[0] != '\0';
  kill(pid, SIGTERM);
  if (!Reap(pid, 5000)) {
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
  }
  if (!ok) {
    fprintf(stderr, "launch_timer: %s showed no picture\n", argv[3]);
    return 1;
  }
  printf("%.1f\n", (atoll(text) - t0) / 1e6);
  return 0;
}
