#pragma once
// 8-bit texts (titles, descriptions, file names, the object description) stay the bytes
// they are; they become UTF-8 only where a person sees them, decoded as Windows-1252.
#include <string>

namespace lumi {

std::string AnsiToUtf8(const std::string& ansi);
// The reverse, for texts a person typed (scene files, dialogs); characters that
// Windows-1252 cannot hold become '?'.
std::string Utf8ToAnsi(const std::string& utf8);

// For a terminal: every control byte (below 0x20, and 0x7F) becomes "\xHH", so that a
// text taken from a file cannot move the cursor, clear the screen or ring the bell. With
// keepLineBreaks, "\r\n", "\n" and "\r" stay line breaks (as "\n"). In UTF-8 text the C1
// controls (U+0080..U+009F) become "\x80".."\x9F" the same way.
std::string EscapeControls(const std::string& text, bool keepLineBreaks = false);
bool HasControlChar(const std::string& text);

}  // namespace lumi
