#pragma once
// The texts `register` and `unregister` change for xscreensaver: the user's ~/.xscreensaver
// (an X resource file whose "programs:" value lists one screensaver per line, each line
// ending in the escape "\n" and, but for the last, a backslash that continues the value)
// and the description its settings program reads. Pure functions on strings; the command
// does the file work.
//
// An entry is added as one line of its own at the end of the list, so that the positions
// of the other entries (which "selected:" counts) stay, and removed the same way: every
// other byte of the file is kept.
#include <string>

namespace lumi::tool {

// The programs: line for one screensaver: its label in quotes, then the command.
std::string XssProgramEntry(const std::string& label, const std::string& path);

// Whether an entry of the programs: list runs path.
bool HasXssProgram(const std::string& text, const std::string& path);

// text with the entry added at the end of its programs: list, or with a programs: list of
// that one entry appended when the file has none (xscreensaver merges its own screensavers
// into a user's list). text itself when an entry runs path already.
std::string AddXssProgram(const std::string& text, const std::string& label, const std::string& path);

// text without the entries that run path.
std::string RemoveXssProgram(const std::string& text, const std::string& path);

// What a ~/.xscreensaver made by AddXssProgram from nothing holds once its entry is gone.
std::string EmptyXssPrograms();

// The description for xscreensaver's settings program: the shipped template
// (data/xscreensaver/lumivale.xml) naming programName, shown as label.
std::string XssDescription(const std::string& programName, const std::string& label);

// The file name the settings program looks for: the program's file name, lower-cased,
// with ".xml" added (Dusk.scr -> dusk.scr.xml).
std::string XssDescriptionName(const std::string& programFileName);

}  // namespace lumi::tool
