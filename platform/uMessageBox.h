#pragma once
// How the player tells a person why it cannot go on, decided in one place for every kind
// of run. stderr always hears it. A window that is ours and shows nothing else (full
// screen, the window xscreensaver hands over) gets the reason drawn into it. Only a
// program window, which a person sits in front of and answers, gets a message box: a box
// in front of a screensaver or inside xscreensaver's window would wait for an answer
// nobody can give (xscreensaver ends its screensavers with a signal, not a click).
#include <string>

namespace lumi {

enum class TMessageSurface {
  msNoWindow,       // before any window exists, or none could be made
  msFullScreen,     // a screensaver playing full screen (/s)
  msForeignWindow,  // xscreensaver's window (-root, -window-id)
  msPreview,        // the still preview's box (/p)
  msProgramWindow,  // a program build, or -window
};

struct TMessageShow {
  bool DrawInWindow = false;
  bool Box = false;
};

// boxesWanted: BoxesWanted() in the player; tests pass it.
TMessageShow DecideMessageShow(TMessageSurface where, bool boxesWanted);
// A display to show a box on, and no LUMI_NO_MESSAGE_BOX (test runs, where a box would
// wait for a click nobody makes).
bool BoxesWanted();
// "title: text" on stderr.
void PrintPlayerMessage(const std::string& title, const std::string& utf8Text);
bool HaveDisplay();  // $DISPLAY or $WAYLAND_DISPLAY set, and not SDL's dummy driver

}  // namespace lumi
