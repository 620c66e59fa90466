#pragma once
// Text broken into lines that fit a width, measured in a cairo context's current font:
// the words of the messages, notices and boxes the programs draw over pictures. A line
// break in the text starts a new line; a word wider than the width (a long path) is
// broken inside, after a '/' where that fits, never in the middle of a UTF-8 character.
// Any thread, with a context of its own.
#include <cstddef>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace lumi {

// How far the text moves the pen in cr's font.
double TextAdvance(cairo_t* cr, const std::string& text);

// Whether byte i of s begins a UTF-8 character (the end of s counts as one).
bool Utf8CharStart(const std::string& s, size_t i);

// The lines of text (UTF-8), each no wider than maxWidth unless a single character is;
// at least one line, empty for an empty text.
std::vector<std::string> WrapText(cairo_t* cr, const std::string& text, double maxWidth);

}  // namespace lumi
