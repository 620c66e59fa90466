// libFuzzer harness: arbitrary bytes as the player's settings file (an INI text): read
// with the player's own reader, whose values must stay in their ranges, and through the
// INI store, whose written text must read back to the same text. Build with -DLUMI_FUZZ=ON
// using clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/uIniFiles.h"
#include "config/uScrSettings.h"
#include "fuzz/uFuzzSupport.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchDir() + "Sea.ini";
  if (!fuzz::WriteBytes(path, data, size)) return 0;
  const TScrSettings s = ReadScrSettings(path, false);
  if (s.ClockPos < 0 || s.ClockPos > 3) {
    std::fprintf(stderr, "clock corner %d out of range\n", s.ClockPos);
    std::abort();
  }
  TMemIniFile ini;
  ini.SetText(std::string(reinterpret_cast<const char*>(data), size));
  const std::string first = ini.Text();
  TMemIniFile again;
  again.SetText(first);
  if (again.Text() != first) {
    std::fprintf(stderr, "the INI text changes when read back:\n%s\n---\n%s\n", first.c_str(), again.Text().c_str());
    std::abort();
  }
  return 0;
}
