// libFuzzer harness: arbitrary bytes as a program file carrying a bundle. The marker is
// put in front of the input so that every run reaches the header and the size checks; the
// index is read and, for up to 100000 names, the files are extracted into a private
// folder. A refused bundle must throw; nothing may be written outside the folder, and the
// files written must be the ones the index names. Build with -DLUMI_FUZZ=ON using clang.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/uErrors.h"
#include "fuzz/uFuzzSupport.h"
#include "project/uBundleReader.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ScratchDir();
  const std::string file = dir + "program";
  const std::string out = dir + "out/";
  std::string bytes(BundleMarker().begin(), BundleMarker().end());
  bytes.append(reinterpret_cast<const char*>(data), size);
  if (!fuzz::WriteBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return 0;
  ::mkdir(out.c_str(), 0700);
  std::vector<TBundleEntry> entries;
  try {
    if (ReadBundleIndex(file, entries) && entries.size() <= 100000) {
      std::vector<std::string> names;
      for (const auto& e : entries) names.push_back(out + e.Name);
      ExtractBundleFiles(file, names);
    }
  } catch (const ELumiError&) {
    entries.clear();
  }
  // Only the program and the output folder beside each other; inside it, only names the
  // index gave.
  if (fuzz::ListFolder(dir) != "out\nprogram\n") {
    std::fprintf(stderr, "written outside the output folder:\n%s", fuzz::ListFolder(dir).c_str());
    std::abort();
  }
  std::set<std::string> allowed;
  for (const auto& e : entries) allowed.insert(e.Name);
  const std::string listed = fuzz::ListFolder(out);
  for (size_t at = 0, nl; (nl = listed.find('\n', at)) != std::string::npos; at = nl + 1)
    if (!allowed.count(listed.substr(at, nl - at))) {
      std::fprintf(stderr, "a file no index entry names: %s\n", listed.substr(at, nl - at).c_str());
      std::abort();
    }
  fuzz::EmptyFolder(out);
  return 0;
}
