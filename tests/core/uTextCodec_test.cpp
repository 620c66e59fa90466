// The caption text codec: 8-bit text <-> 6-bit symbols of one fixed table.
#include "core/uTextCodec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace lumi;

namespace {

// Lets the cases below state 6-bit values and leaves the letters to the table.
std::string Symbols(std::initializer_list<int> positions) {
  std::string s;
  for (int p : positions) s += kTextCodecSymbols[static_cast<size_t>(p)];
  return s;
}

}  // namespace

TEST(TextCodec, SymbolTableIsDigitsCapitalsSmallLettersAndTwoPunctuationMarks) {
  const std::string t(kTextCodecSymbols);
  EXPECT_EQ(t.substr(0, 62), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Stored captions depend on this exact table.
  EXPECT_EQ(t.substr(62), "+/");
  // Decoding needs each symbol to stand for one value, so all 64 must differ.
  EXPECT_EQ(std::set<char>(t.begin(), t.end()).size(), 64u);
}

TEST(TextCodec, WorkedExamples) {
  // Bits are taken from the top, six at a time, and the last group is filled with zeros. "a" is
  // 01100001: 011000 gives 24, and the remaining 01 becomes 010000, 16. "ab" leaves 0010 after 24
  // and 22, which becomes 001000, 8.
  struct Case {
    const char* name;
    std::string text;
    std::string symbols;
  } cases[] = {
      {"empty", "", ""},
      {"a", "a", Symbols({24, 16})},
      {"abc", "abc", Symbols({24, 22, 9, 35})},
      {"two bytes", "ab", Symbols({24, 22, 8})},
      {"caption line", "Hi\r\n", "I6aD2W"},
      {"high bytes", std::string("\xff\x00\x80", 3), Symbols({63, 48, 2, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeText(c.text), c.symbols);
    EXPECT_EQ(DecodeText(c.symbols), c.text);
  }
}

TEST(TextCodec, RoundTripsEveryByteValue) {
  // The zero byte is included, so the length of the string must count and not a terminator.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(DecodeText(EncodeText(all)), all);
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    // Every byte at each of the three phases of the 24-bit cycle.
    const char b = static_cast<char>(c);
    std::string one(1, b), two("x"), four("xy");
    two += b;
    four += b;
    four += 'z';
    for (const std::string& t : {one, two, four}) {
      std::string enc = EncodeText(t);
      // The bit count divided by six, rounded up: 1, 2 and 4 bytes give 2, 3 and 6 symbols.
      EXPECT_EQ(enc.size(), (t.size() * 8 + 5) / 6);
      EXPECT_EQ(enc.find_first_not_of(std::string(kTextCodecSymbols)), std::string::npos);
      EXPECT_EQ(DecodeText(enc), t);
    }
  }
}

TEST(TextCodec, DecodeStopsAtTheFirstForeignCharacterAndDropsLeftoverBits) {
  const std::string abc = EncodeText("abc");  // four symbols, no leftover bits
  const std::string de = EncodeText("de");
  // No padding is written or understood, so '=' ends the text like a space does. Three symbols
  // carry 18 bits: two bytes come out and the last two bits are dropped.
  struct Case {
    const char* name;
    std::string symbols;
    std::string text;
  } cases[] = {
      {"space in the middle", abc + " " + de, "abc"},
      {"padding sign", abc + "=" + de, "abc"},
      {"foreign first", "=" + abc, ""},
      {"one symbol is fewer than 8 bits", Symbols({24}), ""},
      {"three symbols give two bytes", Symbols({24, 22, 9}), "ab"},
      {"non-ASCII byte", abc + "\xe9", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeText(c.symbols), c.text);
  }
}
