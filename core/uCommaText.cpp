/*
 * Converts between a list of lines and one comma-separated text, the reader undoing the quotes
 * that the writer adds.
 */
#include "core/uCommaText.h"

namespace lumi {

// The cast keeps UTF-8 bytes from 0x80 up out of the blanks, where a signed char would be
// negative.
static bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string ToCommaText(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    const std::string& s = lines[i];
    bool quote = false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> out;
  // A NUL ends the text, as it ends a C string.
  const std::string t = text.substr(0, text.find('\0'));
  size_t p = 0;
  const size_t n = t.size();
  while (p < n && IsBlank(t[p])) ++p;
  while (p < n) {
    std::string s;
    if (t[p] == '"') {
      ++p;
      // A doubled quote adds one quote and goes on; a single one ends the item, as does the end of
      // the text.
      while (p < n) {
        if (t[p] == '"') {
          if (p + 1 < n && t[p + 1] == '"') {
            s += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += t[p++];
      }
    } else {
      size_t b = p;
      while (p < n && static_cast<unsigned char>(t[p]) > ' ' && t[p] != ',') ++p;
      s = t.substr(b, p - b);
    }
    // Without a comma the next item starts right after the blanks, so "a b" gives two lines.
    out.push_back(s);
    while (p < n && IsBlank(t[p])) ++p;
    if (p < n && t[p] == ',') {
      // A comma as the last character stands for a final empty line: "a," gives "a" and "".
      if (p + 1 == n) out.emplace_back();
      do ++p;
      while (p < n && IsBlank(t[p]));
    }
  }
  return out;
}

}  // namespace lumi
