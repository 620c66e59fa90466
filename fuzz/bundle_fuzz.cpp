// libFuzzer harness: arbitrary bytes as a program file carrying a bundle. The marker is
// put in front of the input so that every run reaches the header and the size checks; a
// refused bundle must throw, never write outside the folder or past what it announced.
// Build with -DLUMI_FUZZ=ON using clang.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/uErrors.h"
#include "project/uProjectExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/lumi-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/";
  }();
  const std::string file = dir + "program";
  const std::string out = dir + "out/";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  const auto& marker = lumi::BundleMarker();
  std::fwrite(marker.data(), 1, marker.size(), f);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  ::mkdir(out.c_str(), 0700);
  try {
    std::vector<lumi::TBundleEntry> entries;
    if (lumi::ReadBundleIndex(file, entries) && entries.size() <= 64) {
      std::vector<std::string> names;
      for (const auto& e : entries) names.push_back(out + e.Name);
      lumi::ExtractBundleFiles(file, names);
    }
  } catch (const lumi::ELumiError&) {
  }
  // Clean the output folder for the next input.
  if (DIR* d = ::opendir(out.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2])))
        ::unlink((out + e->d_name).c_str());
    ::closedir(d);
  }
  return 0;
}
