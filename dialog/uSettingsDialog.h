#pragma once
// TSettingsDialog: the settings dialog, a GTK 3 window over TConfigModel (dialog/uConfigModel).
// Plain GTK widgets that follow the desktop's theme: the title and description, the
// 243 x 180 preview, the speed slider with Reset, the Stretch, Proportional, Sound, Music
// and Show Clock boxes, the clock corner list, Auto Preview, OK and Cancel. Return presses
// the focused button (Cancel, Reset, a check box) and is OK where no button has the focus;
// Escape is Cancel wherever the focus is; Alt with a caption's underlined letter reaches
// each control.
//
// Every widget event goes to the model first; the widgets are then set from the model's
// state. The preview runs on a GLib timeout that exists only while the preview runs, one
// frame a tick, the next tick due when the 32 ms period is over.
//
// Run() is the settings mode of the program: GTK's main loop until the window closes. GUI
// thread only; this process initialises no SDL.
#include <string>

namespace lumi {

// Opens the display and shows the dialog for the bundle of bundleSource, with the settings
// file iniFileName. Answers the exit code: 0 after the dialog closed, 1 when there is no
// display (a message on stderr says so).
int RunSettingsDialog(const std::string& bundleSource, const std::string& iniFileName);

}  // namespace lumi
