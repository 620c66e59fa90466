// libFuzzer harness: arbitrary bytes as a project file, through the full load (reader,
// mask decoding, JPEG decoding, objects, build options) and, when it loads, a save.
// Build with -DLUMI_FUZZ=ON using clang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "project/uZQProject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/lumi-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  const std::string in = dir + "/in.zqp", out = dir + "/out.zqp";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  lumi::TProject p;
  if (p.LoadFromFile(in)) {
    try {
      p.SaveToFile(out);
    } catch (const std::exception&) {
    }
  }
  p.LoadHeaderFromFile(in);
  return 0;
}
