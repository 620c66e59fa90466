/*
 * Parses INI text into an ordered list of sections with their key=value pairs, answers lookups
 * from it and renders it back. Loading runs from the file through SetText, which splits lines, to
 * SetStrings, which rebuilds the list; saving runs from GetStrings through Text to UpdateFile.
 * Comment lines are dropped at loading, so a saved file no longer holds them. Lookups scan
 * linearly and take the first match, which is enough because both loading and FindOrAdd look for a
 * name before adding it. Nothing here locks, so threads sharing a store must serialise their
 * calls.
 */
#include "core/uIniFiles.h"

#include <unordered_map>

#include "core/uErrors.h"
#include "core/uFileRead.h"
#include "core/uFileWrite.h"

namespace lumi {

// Only A to Z change, whatever the locale; bytes above 127 pass through and so match only
// themselves.
static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string UpperCaseAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The unsigned cast matters where char is signed: bytes from 0x80 up would be negative there,
// count as <= ' ' and be cut off the ends.
std::string TrimWhite(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// out is set only on success. The whole text must be used up, so "12 " fails, as do an empty text
// and a lone sign or prefix.
bool TryStrToInt(const std::string& text, int32_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;  // leading blanks are accepted, as Val does
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checking after each digit keeps v within 32 bits before the next step, so v * base + d
    // cannot overflow 64 bits however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  // "$FFFFFFFF" gives -1, and "-$1" gives the same through unsigned wraparound.
  if (base == 16) {  // hexadecimal spells the 32-bit pattern
    uint32_t u = static_cast<uint32_t>(v);
    out = static_cast<int32_t>(neg ? 0u - u : u);
    return true;
  }
  // The negative range reaches one further: "-2147483648" is accepted, "2147483648" refused.
  // Negating in 64 bits keeps that lowest value from overflowing.
  if (neg ? v > 2147483648ull : v > 2147483647ull) return false;
  out = neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

int32_t StrToIntDef(const std::string& s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

// FFileName is read here, not fileName, which has already been moved from.
TMemIniFile::TMemIniFile(std::string fileName, size_t maxBytes) : FFileName(std::move(fileName)) {
  if (std::optional<std::string> text = ReadFileIfExists(FFileName, maxBytes)) SetText(*text);
}

void TMemIniFile::SetText(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Running to i == text.size() inclusive adds the last line even without a line break after it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      // CR, LF and CRLF each end one line: in "a\r\nb" the extra step skips the LF, so start lands
      // on "b".
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  SetStrings(lines);
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  FSections.clear();
  // Names are looked up by their upper-cased form (the same matching as SameText), so
  // loading stays linear in the text's size even with many sections or keys.
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::unordered_map<std::string, size_t> sectionAt;
  // keyAt[i] holds the key positions of FSections[i], so the two must grow together.
  std::vector<std::unordered_map<std::string, size_t>> keyAt;
  size_t cur = kNone;
  for (const std::string& raw : lines) {
    std::string line = TrimWhite(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string name = TrimWhite(line.substr(1, line.size() - 2));
      // A section header that comes up again reopens the first section of that name, so its keys
      // are merged there under the first spelling.
      auto [it, added] = sectionAt.try_emplace(UpperCaseAscii(name), FSections.size());
      if (added) {
        FSections.push_back(Section{std::move(name), {}});
        keyAt.emplace_back();
      }
      cur = it->second;
      continue;
    }
    if (cur == kNone) continue;
    size_t eq = line.find('=');
    std::string key, value;
    // A line without "=" becomes a key with an empty value, and is saved as "key=". Only the first
    // "=" splits, so "a=b=c" gives key "a" and value "b=c".
    if (eq == std::string::npos) {
      key = line;
    } else {
      key = TrimWhite(line.substr(0, eq));
      value = TrimWhite(line.substr(eq + 1));
    }
    auto& values = FSections[cur].Values;
    auto [it, added] = keyAt[cur].try_emplace(UpperCaseAscii(key), values.size());
    // A repeated key keeps its first place and spelling but takes the last value: "A=1" then "a=2"
    // leaves "A=2".
    if (added) values.emplace_back(std::move(key), std::move(value));
    else values[it->second].second = std::move(value);
  }
}

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> out;
  for (const Section& s : FSections) {
    out.push_back("[" + s.Name + "]");
    for (const auto& kv : s.Values) out.push_back(kv.first + "=" + kv.second);
    out.emplace_back();
  }
  return out;
}

std::string TMemIniFile::Text(const std::string& lineBreak) const {
  std::string out;
  for (const std::string& l : GetStrings()) out += l + lineBreak;
  return out;
}

void TMemIniFile::Clear() { FSections.clear(); }

const TMemIniFile::Section* TMemIniFile::Find(const std::string& section) const {
  for (const Section& s : FSections)
    if (SameText(s.Name, section)) return &s;
  return nullptr;
}

// The reference holds only until FSections next changes, since adding or erasing a section can
// move the others.
TMemIniFile::Section& TMemIniFile::FindOrAdd(const std::string& section) {
  for (Section& s : FSections)
    if (SameText(s.Name, section)) return s;
  FSections.push_back(Section{section, {}});
  return FSections.back();
}

bool TMemIniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const Section* s = Find(section);
  if (!s) return false;
  for (const auto& kv : s->Values)
    if (SameText(kv.first, key)) return true;
  return false;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const Section& s : FSections) out.push_back(s.Name);
  return out;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> out;
  if (const Section* s = Find(section))
    for (const auto& kv : s->Values) out.push_back(kv.first);
  return out;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  if (const Section* s = Find(section))
    for (const auto& kv : s->Values)
      if (SameText(kv.first, key)) return kv.second;
  return def;
}

int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
  // A missing key and an unparsable value both end in def; an empty value counts as unparsable.
  if (!ValueExists(section, key)) return def;
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Section& s = FindOrAdd(section);
  for (auto& kv : s.Values)
    if (SameText(kv.first, key)) {
      kv.second = value;
      return;
    }
  s.Values.emplace_back(key, value);
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  // WriteString is virtual, so in a TIniFile this call, like WriteBool, also saves the file.
  WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::EraseSection(const std::string& section) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (SameText(it->Name, section)) {
      FSections.erase(it);
      return;
    }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
  for (Section& s : FSections)
    if (SameText(s.Name, section))
      for (auto it = s.Values.begin(); it != s.Values.end(); ++it)
        if (SameText(it->first, key)) {
          // erase invalidates the iterators the loop runs on, so the method must return right
          // here.
          s.Values.erase(it);
          return;
        }
}

void TMemIniFile::UpdateFile() const {
  const auto check = [this](const std::string& text) {
    if (text.find_first_of("\r\n") != std::string::npos)
      throw ELumiError(FFileName + ": not written: \"" + text.substr(0, text.find_first_of("\r\n")) +
                       "...\" holds a line break");
  };
  // Every name, key and value is checked before the write starts, so a refusal leaves the file
  // untouched.
  for (const Section& s : FSections) {
    check(s.Name);
    for (const auto& kv : s.Values) {
      check(kv.first);
      check(kv.second);
    }
  }
  WriteFileWhole(FFileName, Text("\r\n"));
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // Memory changes before the save, so if UpdateFile throws, the store keeps the new value while
  // the file has the old one. Each call rewrites the whole file; for many changes, a TMemIniFile
  // with one UpdateFile at the end writes once.
  TMemIniFile::WriteString(section, key, value);
  UpdateFile();
}

void TIniFile::EraseSection(const std::string& section) {
  TMemIniFile::EraseSection(section);
  UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  // The file is rewritten even when no such key was found.
  TMemIniFile::DeleteKey(section, key);
  UpdateFile();
}

}  // namespace lumi
