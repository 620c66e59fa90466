/*
 * Fills lines greedily, measuring each candidate line whole with cairo. WrapText goes paragraph by
 * paragraph and word by word, and hands a word that does not fit to SplitLongWord. The last piece
 * that comes back stays open as the current line, so later words can join it.
 */
#include "core/uTextWrap.h"

#include <cairo.h>

namespace lumi {

double TextAdvance(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t ext;
  // x_advance counts trailing spaces, unlike the ink width.
  cairo_text_extents(cr, text.c_str(), &ext);
  return ext.x_advance;
}

bool Utf8CharStart(const std::string& s, size_t i) {
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

namespace {

// A word wider than maxWidth in pieces that fit: broken after a '/' where one lets the
// piece fit, else at the last character that fits.
void SplitLongWord(cairo_t* cr, std::string word, double maxWidth, std::vector<std::string>& out) {
  while (!word.empty() && TextAdvance(cr, word) > maxWidth) {
    size_t fit = 0, slash = 0;
    for (size_t i = 1; i <= word.size(); ++i) {
      if (!Utf8CharStart(word, i)) continue;
      if (TextAdvance(cr, word.substr(0, i)) > maxWidth) break;
      fit = i;
      if (word[i - 1] == '/') slash = i;
    }
    if (fit == 0) {  // not even one character fits: it stands alone
      // At least one byte goes each round, so the outer loop ends.
      fit = 1;
      while (!Utf8CharStart(word, fit)) ++fit;
    }
    // A slash in the first half would leave a short piece and is passed over: with fit 20, slash
    // 12 cuts at 12, but slash 8 cuts at 20.
    const size_t cut = slash > fit / 2 ? slash : fit;
    out.push_back(word.substr(0, cut));
    word.erase(0, cut);
  }
  if (!word.empty()) out.push_back(word);
}

}  // namespace

std::vector<std::string> WrapText(cairo_t* cr, const std::string& text, double maxWidth) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string para = text.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i <= para.size()) {
      size_t j = para.find(' ', i);
      if (j == std::string::npos) j = para.size();
      const std::string word = para.substr(i, j - i);
      const std::string wider = line.empty() ? word : line + ' ' + word;
      if (TextAdvance(cr, wider) <= maxWidth) {
        line = wider;
      } else {
        if (!line.empty()) lines.push_back(line);
        std::vector<std::string> pieces;
        SplitLongWord(cr, word, maxWidth, pieces);
        line = pieces.empty() ? std::string() : pieces.back();
        if (!pieces.empty()) pieces.pop_back();
        lines.insert(lines.end(), pieces.begin(), pieces.end());
      }
      i = j + 1;
    }
    // A blank paragraph adds a line only while lines is still empty, which gives empty text its
    // one line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace lumi
