#pragma once
// What the object kinds share about their pictures: stored Windows colours, and the
// warning about a file an object plays without.
#include <cstdint>
#include <string>

namespace lumi {

// A stored Windows colour (0x00BBGGRR, or 0x80000000 | index for a system colour, which
// takes the stock Windows value) as 0x00BBGGRR.
uint32_t ResolveWinColor(int32_t color);

// A warning about one object's file on stderr; the scene plays on without it.
void WarnObjectFile(const std::string& fileName, const std::string& why);

}  // namespace lumi
