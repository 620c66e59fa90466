#include "tools/uXscreensaverFiles.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "core/uPaths.h"
#include "tools/uXscreensaverTemplate.h"

namespace lumi::tool {
namespace {

using TLines = std::vector<std::string>;

// Each line with its own line break (the last may have none).
TLines SplitLines(const std::string& text) {
  TLines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string JoinLines(const TLines& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

// The line without its line break and the spaces before it.
std::string Content(const std::string& line) {
  size_t n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
  return line.substr(0, n);
}

// The value goes on in the next line.
bool Continues(const std::string& line) {
  const std::string c = Content(line);
  return !c.empty() && c.back() == '\\';
}

// The line ends an entry of the list: its value ends with the escape "\n".
bool EndsEntry(const std::string& line) {
  std::string c = Content(line);
  if (!c.empty() && c.back() == '\\') c.pop_back();
  while (!c.empty() && (c.back() == ' ' || c.back() == '\t')) c.pop_back();
  return c.size() >= 2 && c.compare(c.size() - 2, 2, "\\n") == 0;
}

bool Blank(const std::string& line) { return Content(line).find_first_not_of(" \t") == std::string::npos; }

// The line that begins the programs: resource ("programs:" or "*programs:"), or -1.
int FindHeader(const TLines& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t p = lines[i].find_first_not_of(" \t");
    if (p == std::string::npos) continue;
    if (lines[i][p] == '*') ++p;
    if (lines[i].compare(p, 8, "programs") != 0) continue;
    p = lines[i].find_first_not_of(" \t", p + 8);
    if (p != std::string::npos && lines[i][p] == ':') return static_cast<int>(i);
  }
  return -1;
}

// The last line of the resource that begins at header.
int LastLine(const TLines& lines, int header) {
  int end = header;
  while (end + 1 < static_cast<int>(lines.size()) && Continues(lines[static_cast<size_t>(end)])) ++end;
  return end;
}

// What the header line holds after "programs:", without a continuing backslash.
std::string HeaderValue(const std::string& line) {
  std::string c = Content(line);
  if (!c.empty() && c.back() == '\\') c.pop_back();
  const size_t colon = c.find(':');
  const size_t p = c.find_first_not_of(" \t", colon + 1);
  return p == std::string::npos ? std::string() : c.substr(p);
}

bool RunsPath(const std::string& line, const std::string& path) {
  std::istringstream words(line);
  std::string w;
  while (words >> w)
    if (w == path) return true;
  return false;
}

const char kHeader[] = "programs:\t\\\n";

}  // namespace

std::string XssProgramEntry(const std::string& label, const std::string& path) {
  return "\t\"" + label + "\"\t" + path + " --root\t\\n\\\n";
}

bool HasXssProgram(const std::string& text, const std::string& path) {
  const TLines lines = SplitLines(text);
  const int h = FindHeader(lines);
  if (h < 0) return false;
  const int end = LastLine(lines, h);
  for (int i = h; i <= end; ++i) {
    const std::string& l = lines[static_cast<size_t>(i)];
    if (RunsPath(i == h ? HeaderValue(l) : l, path)) return true;
  }
  return false;
}

std::string EmptyXssPrograms() { return std::string(kHeader) + "\n"; }

std::string AddXssProgram(const std::string& text, const std::string& label, const std::string& path) {
  if (HasXssProgram(text, path)) return text;
  const std::string entry = XssProgramEntry(label, path);
  TLines lines = SplitLines(text);
  const int h = FindHeader(lines);
  if (h < 0) {
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + kHeader + entry + "\n";
  }
  const int end = LastLine(lines, h);
  const auto at = [&](int i) -> std::string& { return lines[static_cast<size_t>(i)]; };
  int k = end;
  if (end > h && Continues(at(end))) {
    k = end + 1;  // the file ends inside the list
  } else if (end > h && !Blank(at(end))) {
    // The list's last entry has no continuation: ours goes before it, at the line where
    // that entry begins.
    while (k - 1 > h && Continues(at(k - 1)) && !EndsEntry(at(k - 1))) --k;
  }
  const bool headerHoldsEntry = !HeaderValue(at(h)).empty() && k == h + 1 && !EndsEntry(at(h));
  if (end == h || headerHoldsEntry) {
    // The first entry (or the whole list) is on the header line: it moves to a line of its
    // own behind ours. The only case where a line of the file changes.
    const std::string value = HeaderValue(at(h));
    const bool more = Continues(at(h));
    std::string moved = value.empty() ? std::string(more ? "" : "\n") : "\t\t\t\t" + value + (more ? "\t\\\n" : "\n");
    at(h) = kHeader + entry + moved;
    return JoinLines(lines);
  }
  lines.insert(lines.begin() + k, entry);
  return JoinLines(lines);
}

std::string RemoveXssProgram(const std::string& text, const std::string& path) {
  TLines lines = SplitLines(text);
  const int h = FindHeader(lines);
  if (h < 0) return text;
  int end = LastLine(lines, h);
  for (int i = end; i > h; --i) {
    const std::string& l = lines[static_cast<size_t>(i)];
    const bool ownLine = EndsEntry(lines[static_cast<size_t>(i - 1)]) || i - 1 == h;
    if (!ownLine || !RunsPath(l, path) || (!EndsEntry(l) && i != end)) continue;
    if (i == end && !Continues(l) && Continues(lines[static_cast<size_t>(i - 1)])) {
      lines[static_cast<size_t>(i)].assign(1, '\n');  // the line before must not continue past it
    } else {
      lines.erase(lines.begin() + i);
    }
  }
  return JoinLines(lines);
}

std::string XssDescription(const std::string& programName, const std::string& label) {
  std::string text = kXscreensaverTemplate;
  const std::string from = "<screensaver name=\"lumivale\" _label=\"Lumivale\">";
  const size_t p = text.find(from);
  if (p != std::string::npos)
    text.replace(p, from.size(), "<screensaver name=\"" + programName + "\" _label=\"" + label + "\">");
  return text;
}

std::string XssDescriptionName(const std::string& programFileName) {
  std::string name = ExtractFileName(programFileName);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".xml";
}

}  // namespace lumi::tool
