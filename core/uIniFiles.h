#pragma once
// INI store with the semantics the stored texts rely on:
//  - section and key names match without regard to ASCII letter case; order is kept;
//  - reading text: each line trimmed; empty lines and lines starting with ";" skipped;
//    "[name]" starts a section (name trimmed); white space around the first "=" dropped;
//    key lines before any section are ignored;
//  - Booleans are written "1"/"0" and read true for any integer other than 0;
//  - integers read with the default on a missing or unparsable value (decimal, optional
//    sign, or hexadecimal "$1F"/"0x1F", within 32 bits);
//  - Text() renders every section as "[name]", key=value lines in order, then one
//    empty line, each line ending in the given line break.
// TMemIniFile works in memory (UpdateFile writes it out); TIniFile writes through to its
// file at every write. Values are 8-bit strings kept as their bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumi {

bool SameText(const std::string& a, const std::string& b);
std::string UpperCaseAscii(std::string s);
std::string TrimWhite(const std::string& s);  // characters <= ' ' at both ends
// Delphi-style StrToIntDef: decimal or $hex / 0x hex, optional sign, no trailing junk.
bool TryStrToInt(const std::string& s, int32_t& out);
int32_t StrToIntDef(const std::string& s, int32_t def);

class TMemIniFile {
public:
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
  };

  TMemIniFile() = default;
  // Loads the file; only a file that does not exist is an empty store. A file that is
  // there but cannot be read throws ELumiError with the reason (so a caller never writes
  // it back from nothing), and so do anything but a regular file (a pipe, a device) and a
  // file above maxBytes, so that a hostile settings file can neither block nor fill the
  // memory.
  static constexpr size_t kMaxFileSize = 16u << 20;
  explicit TMemIniFile(std::string fileName, size_t maxBytes = kMaxFileSize);
  virtual ~TMemIniFile() = default;

  const std::string& FileName() const { return FFileName; }

  void SetText(const std::string& text);
  void SetStrings(const std::vector<std::string>& lines);
  std::string Text(const std::string& lineBreak = "\r\n") const;
  std::vector<std::string> GetStrings() const;
  void Clear();

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names
  const std::vector<Section>& Sections() const { return FSections; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  virtual void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  virtual void EraseSection(const std::string& section);
  virtual void DeleteKey(const std::string& section, const std::string& key);

  // Writes the store to FileName as a whole: a failure leaves the file as it was (throws
  // ELumiError naming the file and the reason). A section name, key or value holding a
  // line break is refused before anything is written: it would split its line and could
  // start a section of its own.
  void UpdateFile() const;

protected:
  std::string FFileName;

private:
  const Section* Find(const std::string& section) const;
  Section& FindOrAdd(const std::string& section);
  std::vector<Section> FSections;
};

// Writes through: every change is saved to the file at once.
class TIniFile : public TMemIniFile {
public:
  explicit TIniFile(std::string fileName) : TMemIniFile(std::move(fileName)) {}
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& key) override;
};

}  // namespace lumi
