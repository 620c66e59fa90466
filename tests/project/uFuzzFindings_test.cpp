// Every input that once made a fuzz harness fail (tests/fuzz/HARNESS/), replayed through
// the same check in the ordinary build: pictures are refused without asking for their
// claimed memory (an address-space limit far below the claim), descriptions read back the
// same after a write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "codecs/uPictureLoader.h"
#include "core/uErrors.h"
#include "objects/uAnimObjects.h"
#include "project/uProject_support.h"

namespace lumi {
namespace {

std::vector<std::string> Findings(const std::string& harness) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::string(LUMI_SOURCE_DIR) + "/tests/fuzz/" + harness, ec))
    files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzFindings, PicturesAreRefusedWithoutTheirClaimedMemory) {
  const auto files = Findings("picture_fuzz");
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EXIT(
        {
          test::CapAddressSpace(256u << 20);
          try {
            LoadPictureFromFile(f);
          } catch (const ELumiError& e) {
            std::exit(std::string(e.what()).find("memory") == std::string::npos ? 0 : 2);
          } catch (...) {
            std::exit(3);
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(FuzzFindings, DescriptionsReadBackTheSame) {
  const auto files = Findings("description_fuzz");
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    TAnimObjects objects;
    try {
      objects.CreateObjectsFromData(test::ReadFile(f));
    } catch (const ELumiError&) {
      continue;
    }
    const std::string first = objects.SaveAsData();
    TAnimObjects again;
    again.CreateObjectsFromData(first);
    EXPECT_EQ(again.SaveAsData(), first);
  }
}

}  // namespace
}  // namespace lumi
