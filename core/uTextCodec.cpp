/*
 * Converts bytes to 6-bit symbols and back by passing bits through a small accumulator, acc, whose
 * low n bits are those not yet written out.
 */
#include "core/uTextCodec.h"

#include <array>
#include <cstdint>

namespace lumi {
namespace {

// Symbol -> position, -1 for characters outside the table.
constexpr std::array<int8_t, 256> MakeSymbolIndex() {
  std::array<int8_t, 256> idx{};
  for (auto& v : idx) v = -1;
  for (size_t i = 0; i < kTextCodecSymbols.size(); ++i)
    idx[static_cast<unsigned char>(kTextCodecSymbols[i])] = static_cast<int8_t>(i);
  return idx;
}
constexpr std::array<int8_t, 256> kSymbolIndex = MakeSymbolIndex();

}  // namespace

std::string EncodeText(const std::string& text) {
  std::string out;
  out.reserve((text.size() * 8 + 5) / 6);
  uint32_t acc = 0;  // never holds more than 13 bits
  int n = 0;
  for (char ch : text) {
    acc = (acc << 8) | static_cast<unsigned char>(ch);
    n += 8;
    while (n >= 6) {
      n -= 6;
      out.push_back(kTextCodecSymbols[acc >> n]);
      // Drops the bits just written; left in, they would push acc >> n past 63, outside the table.
      acc &= (1u << n) - 1u;
    }
  }
  // The byte 0x41 gives 16 (G), then its last two bits 01 shifted up to 16, so GG.
  if (n > 0) out.push_back(kTextCodecSymbols[acc << (6 - n)]);
  return out;
}

std::string DecodeText(const std::string& symbols) {
  std::string out;
  out.reserve(symbols.size() * 6 / 8);
  uint32_t acc = 0;  // never holds more than 13 bits
  int n = 0;
  for (char ch : symbols) {
    int v = kSymbolIndex[static_cast<unsigned char>(ch)];
    // Not an error: the text decoded so far is returned.
    if (v < 0) break;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    n += 6;
    if (n >= 8) {
      n -= 8;
      out.push_back(static_cast<char>((acc >> n) & 0xFFu));
      acc &= (1u << n) - 1u;
    }
  }
  return out;
}

}  // namespace lumi
