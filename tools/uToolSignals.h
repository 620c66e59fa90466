#pragma once
// SIGTERM, SIGINT and SIGHUP while the studio tool runs: the temporary files of writes not
// yet done (core/uAtomicFile.h) and the private run folders it extracted bundles into
// (core/uTempDir.h) are removed, then the tool ends by that same signal, so the caller sees how it ended. A signal that the tool
// was started with ignored (a shell's background job and SIGINT, nohup and SIGHUP) stays
// ignored.
//
// main calls InstallCleanupOnSignals first, before any other thread exists: the signals
// are blocked in every thread and taken by one watcher thread with sigwait, so the
// removal runs as ordinary code, at once, whatever the main thread is doing.
#include <cstddef>

namespace lumi::tool {

void InstallCleanupOnSignals();

// The exit code main returns, unless a signal came: then the watcher is ending the process
// by that signal, and the calling thread waits for it instead of exiting with a code of
// its own (its command may just have failed because its folder went).
int UnlessSignalled(int exitCode);

// For a command run unattended (the thumbnailer): at most cpuSeconds of processor time,
// after which the same cleanup runs and the tool ends with exit code 1 and a message
// naming `what`; and an address space of its size now plus headroom bytes, past which an
// allocation fails (the command then fails as out of memory). Builds with a sanitizer
// reserve terabytes of address space up front and get the time limit only.
void LimitWork(const char* what, int cpuSeconds, size_t headroom);

}  // namespace lumi::tool
