#pragma once
// SIGTERM, SIGINT and SIGHUP ask for the orderly close: the handler only sets a flag,
// which the event loop (and every wait of the player) looks at between frames. SIGCONT
// (after the SIGSTOP with which xscreensaver pauses its screensavers) sets another flag, so
// that the loop resumes the animation where it stood. A stop signal also starts the close's
// deadline (platform/uCloseDeadline.h) when its watcher runs.
namespace lumi {

void InstallStopSignals();
bool StopRequested();
void RequestStop();  // the same as receiving one of the signals (tests)
// True once after each SIGCONT.
bool TakeResumed();

}  // namespace lumi
