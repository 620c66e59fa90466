/*
 * Assembles the byte strings from small parts, with sizes and counts written through Le32.
 */
#include "support/uTestBytes.h"

#include "core/uByteIO.h"
#include "project/uBundleReader.h"

namespace lumi::test {

Bytes Le32(int32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  // The length is explicit because Le32(1) holds three zero bytes, where a C string would end.
  return Bytes(reinterpret_cast<const char*>(b), sizeof b);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out += p;
  return out;
}

Bytes MarkerBytes() {
  const auto& m = BundleMarker();
  return Bytes(m.begin(), m.end());
}

Bytes BundleOf(const std::vector<Bytes>& files, int32_t count) {
  // A count other than the real one, such as 5 with two files, makes a damaged bundle.
  Bytes out = Cat({MarkerBytes(), Le32(count < 0 ? static_cast<int32_t>(files.size()) : count)});
  for (const auto& f : files) out += Le32(static_cast<int32_t>(f.size())) + f;
  return out;
}

std::string HeaderText(const std::vector<std::string>& names, const std::string& extra) {
  std::string s = "[Header]\r\nResCount=" + std::to_string(names.size()) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) s += "Res" + std::to_string(i) + "=" + names[i] + "\r\n";
  return s + extra;
}

}  // namespace lumi::test
