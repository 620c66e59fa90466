#pragma once
// Path helpers. Stored paths come from Windows: the bare name of a stored path is what
// follows the last "\", "/" or ":". Paths built on Linux use "/".
#include <string>

namespace lumi {

bool IsPathDelimiter(char c);  // '\\', '/' or ':'
std::string ExtractFileName(const std::string& path);
// The folder part including its trailing delimiter ("" when there is none).
std::string ExtractFilePath(const std::string& path);
// From the last '.' of the bare name on, e.g. ".scr"; "" when the name has no '.'.
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Joins a Linux folder and a name with exactly one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);
std::string IncludeTrailingSlash(const std::string& dir);
bool FileExists(const std::string& path);     // a regular file (links followed)
bool DirectoryExists(const std::string& path);
// The running program's own file (/proc/self/exe).
std::string ProgramPath();

}  // namespace lumi
