/*
 * Converts text between Windows-1252 bytes and UTF-8 and makes control characters printable. Both
 * directions share kHigh: AnsiToUtf8 indexes it by byte, Utf8ToAnsi searches it by code point. The
 * functions keep no state and report no errors; a character that cannot be converted becomes '?'.
 */
#include "core/uAnsiText.h"

#include <cstdint>

namespace lumi {
namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes,
// which are shown as the C1 control of the same number (as Windows does).
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough, since cp is either a byte or a 16-bit kHigh entry. 0x20AC gives E2 82
// AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) {
    uint32_t cp = c;
    if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] != 0) cp = kHigh[c - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    // Keeps the loop below inside the string: a sequence cut off by the end gives one '?' for all
    // that is left.
    if (i + len > utf8.size()) { out += '?'; break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // A broken sequence uses up only its lead byte, so the next byte is decoded afresh: C3 41
    // gives "?A".
    i += ok ? len : 1;
    if (!ok) { out += '?'; continue; }
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
    char mapped = '?';
    // The 0 entries cannot match here, because cp below 0x80 was handled above.
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
    // Brings back the unassigned bytes: AnsiToUtf8 turns 0x81 into U+0081, and this returns it to
    // 0x81.
    if (cp >= 0x80 && cp <= 0x9F) mapped = static_cast<char>(cp);
    out += mapped;
  }
  return out;
}

// Takes unsigned char because a signed char from 0x80 up would be negative and count as below
// 0x20.
static bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool HasControlChar(const std::string& text) {
  for (char c : text)
    if (IsControl(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string EscapeControls(const std::string& text, bool keepLineBreaks) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A C1 control in UTF-8 (U+0080..U+009F, what the bytes Windows-1252 leaves undefined
    // decode to) is as much a control to a terminal: shown as the byte it came from.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // After C2 the second byte equals the code point, so C2 85 prints as "\x85"; ++i consumes
      // it.
      const auto b = static_cast<unsigned char>(text[++i]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else if (!IsControl(c)) {
      out += static_cast<char>(c);
    } else if (keepLineBreaks && (c == '\n' || c == '\r')) {
      // Skips the '\n' of a "\r\n" pair, which would otherwise give two line breaks.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace lumi
