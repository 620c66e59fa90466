// libFuzzer harness: arbitrary bytes through the picture loader (JPEG, PNG, GIF and the
// general loader, chosen by the first bytes). Build with -DLUMI_FUZZ=ON using clang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/uErrors.h"
#include "project/uPictureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    char tmpl[] = "/tmp/lumi-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/picture";
  }();
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    lumi::LoadPictureFromFile(file);
  } catch (const lumi::ELumiError&) {
  }
  return 0;
}
