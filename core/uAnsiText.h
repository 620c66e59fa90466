#pragma once
// 8-bit texts (titles, descriptions, file names, the object description) stay the bytes
// they are; they become UTF-8 only where a person sees them, decoded as Windows-1252.
#include <string>

namespace lumi {

std::string AnsiToUtf8(const std::string& ansi);
// The reverse, for texts a person typed (scene files, dialogs); characters that
// Windows-1252 cannot hold become '?'.
std::string Utf8ToAnsi(const std::string& utf8);

}  // namespace lumi
