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
namespace lumi::tool {

void InstallCleanupOnSignals();

// The exit code main returns, unless a signal came: then the watcher is ending the process
// by that signal, and the calling thread waits for it instead of exiting with a code of
// its own (its command may just have failed because its folder went).
int UnlessSignalled(int exitCode);

}  // namespace lumi::tool
