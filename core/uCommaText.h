#pragma once
// Comma text: a list of lines joined into one line, as the build-options text stores it.
// Writing quotes a line that holds a space, a comma, a double quote or a character below
// a space (doubling inner quotes); reading splits at commas and, outside quotes, at spaces
// and control characters too.
#include <string>
#include <vector>

namespace lumi {

std::string ToCommaText(const std::vector<std::string>& lines);
std::vector<std::string> FromCommaText(const std::string& text);

}  // namespace lumi
