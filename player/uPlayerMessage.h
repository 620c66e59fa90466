#pragma once
// The one place where the player tells a person why it cannot go on: stderr always, the
// reason drawn into the window where the run has one of its own (the caller draws it,
// see DecideMessageShow), and for a program window a message box of our own that fits the
// screen. The box is an ordinary window in the player's own event loop, so a stop signal
// ends it like any other wait (a toolkit's modal box would sit in a loop of its own, or in
// a child process, and outlive the SIGTERM that ends a screensaver). GUI thread; SDL's
// video must be running for the box.
#include <string>

#include "platform/uMessageBox.h"

namespace lumi {

// Prints the message and, where the decision says so, shows the box until it is answered
// (OK, Return, Escape, its close button) or a stop signal arrives. Answers the decision,
// so that the caller knows whether to draw the reason into its window.
TMessageShow ReportPlayerMessage(TMessageSurface where, const std::string& title, const std::string& utf8Text);

// The box alone: a window of its own, centred on the first screen, until answered or a
// stop signal arrives. Events for other windows that arrive meanwhile are put back for the
// caller's loop. False when no window could be made.
bool RunMessageBox(const std::string& title, const std::string& utf8Text);

}  // namespace lumi
