#pragma once
// SIGTERM, SIGINT and SIGHUP ask for the orderly close: the handler only sets a flag,
// which the event loop (and every wait of the player) looks at between frames.
namespace lumi {

void InstallStopSignals();
bool StopRequested();
void RequestStop();  // the same as receiving one of the signals (tests)

}  // namespace lumi
