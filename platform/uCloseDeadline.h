#pragma once
// A bound on the player's close. Once a close begins (a stop signal, a key, a click), the
// process ends within a short time whatever the close waits for: an audio device that is
// still opening, a sound server that hangs in the music's halt, a loading thread stuck in a
// slow file system. A watcher thread, started once, sleeps until a close is announced; if
// the process is still there kCloseDeadlineMs later, it removes what the run wrote (pending
// files, the run's folders) and ends the process with the exit code 0 of an orderly close.
//
// AnnounceClose is async-signal-safe (a semaphore post), so the stop signals' handler
// calls it; the window calls it when it starts its close. Any thread.
namespace lumi {

constexpr int kCloseDeadlineMs = 800;

// Starts the watcher (later calls do nothing). False when no thread could be started.
bool StartCloseDeadline(int milliseconds = kCloseDeadlineMs);
// The close has begun: the deadline runs from the first call.
void AnnounceClose();

}  // namespace lumi
