#pragma once
// Shared helpers of the project files. For now: the 6-bit text codec in which a caption's
// text is stored in the object description ("Text" key).
//
// EncodeText packs the bytes of a text (character codes 0..255) most significant bit
// first into 6-bit symbols drawn from kTextCodecSymbols: k bytes give ceil(8k / 6)
// symbols, the last one padded with zero bits, no fill characters. DecodeText reverses
// it, stops at the first character outside the table and drops leftover bits (fewer
// than 8). Both are pure functions and safe on any thread.
#include <string>
#include <string_view>

namespace lumi {

// Stored captions are readable only with the table that wrote them: never reorder it.
inline constexpr std::string_view kTextCodecSymbols =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
static_assert(kTextCodecSymbols.size() == 64);

std::string EncodeText(const std::string& text);
std::string DecodeText(const std::string& symbols);

}  // namespace lumi
