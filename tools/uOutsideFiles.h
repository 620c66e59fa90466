#pragma once
// Which files a bundle may take in without being asked: those in the folder tree of the
// file that names them (the scene for `new`, the project for `build`). A scene or project
// written by someone else could otherwise name /etc/shadow or ../../private and have it
// packed into a screensaver that anyone may run and `extract`; such files are refused
// unless the user gives --allow-outside. Links are resolved before the test, so a link
// inside the folder that points out of it counts as outside. Main thread only.
#include <string>
#include <vector>

namespace lumi {
class TProject;
}

namespace lumi::tool {

// True when `file` lies in the folder tree of one of `folders` (links resolved).
bool LiesWithin(const std::string& file, const std::vector<std::string>& folders);

// "[Obj2] Filename: file '/etc/passwd' lies outside ..." for every object file of the
// project (and every sound file when `sound`) that lies outside the folder of
// `projectFile` and outside the common folder of stock pictures and sounds; empty when
// all are inside.
std::vector<std::string> OutsideProjectFiles(TProject& project, const std::string& projectFile, bool sound);

// The advice every refusal ends with.
std::string OutsideAdvice();

}  // namespace lumi::tool
