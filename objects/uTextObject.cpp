// Captions: lines of text that the renderer draws at one of nine places of the frame.
#include "objects/uTextObject.h"

namespace lumi {

TTextObject::TTextObject() { SetCurrOpacity(0); }

TTextObject::~TTextObject() { EndMotion(); }

void TTextObject::Init() {
  SetCurrOpacity(255);
  FOpacity = 10;  // a caption's stored opacity is not used; its fades run to full alpha
  TAnimObject::Init();
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + kDescriptionLineBreak;
  return s;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace lumi
