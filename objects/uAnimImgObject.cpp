#include "objects/uAnimImgObject.h"

#include <array>
#include <cstdio>

#include "core/uMessages.h"

namespace lumi {
namespace {
// The Windows default values (0x00BBGGRR) of the system colours a stored colour may name
// (0x80000000 | index); Linux has no such table, so the stock values stand in.
constexpr std::array<uint32_t, 31> kSystemColors = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

}  // namespace

uint32_t ResolveWinColor(int32_t color) {
  const uint32_t c = static_cast<uint32_t>(color);
  if ((c & 0xFF000000u) == 0x80000000u) {
    const uint32_t i = c & 0xFFu;
    return i < kSystemColors.size() ? kSystemColors[i] : 0;
  }
  return c & 0x00FFFFFFu;
}

void WarnObjectFile(const std::string& fileName, const std::string& why) {
  const std::string text = why.compare(0, fileName.size(), fileName) == 0 ? why : fileName + ": " + why;
  Warn("object picture skipped: " + text);
}

}  // namespace lumi
