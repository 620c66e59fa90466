// libFuzzer harness: the build-options text (an INI document as one line of comma text)
// read into TExtraInfo and written back; the written text must read back to the same
// options. Build with -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "project/uZQProject.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TExtraInfo info;
  info.FromText(std::string(reinterpret_cast<const char*>(data), size));
  const std::string first = info.ToText();
  TExtraInfo again;
  again.FromText(first);
  if (again.ToText() != first) {
    std::fprintf(stderr, "build options change when read back:\n%s\n%s\n", first.c_str(), again.ToText().c_str());
    std::abort();
  }
  return 0;
}
