#pragma once
// Byte builders for tests: little-endian integers, joined parts and bundles (the files a
// built program carries after its own bytes), so format edge cases are made in code.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumi::test {

// Raw bytes; a string so that file contents, literals and builders compare directly.
using Bytes = std::string;

Bytes Le32(int32_t v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes MarkerBytes();  // the bundle marker
// A bundle: marker, count (the number of files unless given), then (size, bytes) per file.
Bytes BundleOf(const std::vector<Bytes>& files, int32_t count = -1);
// A bundle header text naming the given files (Res0..), plus extra "key=value" lines.
std::string HeaderText(const std::vector<std::string>& names, const std::string& extra = "");

}  // namespace lumi::test
