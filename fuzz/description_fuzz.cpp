// libFuzzer harness: the object description text -> objects -> description text. Whatever
// is read, writing it and reading that back must give the same objects: the second text
// equals the first one written. Build with -DLUMI_FUZZ=ON using clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/uAnsiText.h"
#include "core/uErrors.h"
#include "objects/uAnimObjects.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string first;
  try {
    TAnimObjects objects;
    objects.CreateObjectsFromData(text);
    first = objects.SaveAsData();
  } catch (const ELumiError&) {
    return 0;
  }
  TAnimObjects again;
  again.CreateObjectsFromData(first);
  const std::string second = again.SaveAsData();
  if (second != first) {
    std::fprintf(stderr, "the description changes when read back:\n--- first\n%s\n--- second\n%s\n",
                 EscapeControls(first, true).c_str(), EscapeControls(second, true).c_str());
    std::abort();
  }
  return 0;
}
