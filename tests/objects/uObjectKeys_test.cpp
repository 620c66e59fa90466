// The key tables as their other users see them: which kinds exist, which keys a section
// of a kind may hold and which of them hold texts (the scene command checks the rest as
// integers). Reading and writing through the tables is tested with the objects.
#include "objects/uObjectKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace lumi;

namespace {

TEST(ObjectKeys, KindsAreNamedInCapitalsOnly) {
  for (const char* type : {"GIF", "IMG", "TXT"}) EXPECT_FALSE(ObjectKindKeys(type).empty()) << type;
  for (const char* type : {"gif", "Img", "", "BMP", "TXT "}) EXPECT_TRUE(ObjectKindKeys(type).empty()) << type;
}

TEST(ObjectKeys, TextsFileNamesAndNamesPerKind) {
  struct Case {
    const char* type;
    std::set<std::string> texts, fileNames, names;
  } cases[] = {
      {"IMG", {"ObjType", "Filename", "OffScreenOpt"}, {"Filename"}, {}},
      {"GIF", {"ObjType", "Filename", "OffScreenOpt"}, {"Filename"}, {}},
      {"TXT", {"ObjType", "Text", "Font", "OffScreenOpt"}, {}, {"Font"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::set<std::string> texts, fileNames, names;
    for (TObjectKeys keys : {CommonObjectKeys(), ObjectKindKeys(c.type)})
      for (const TObjectKey& k : keys) {
        if (k.HoldsText()) texts.insert(k.Name);
        if (k.Field.Form == kfFileName) fileNames.insert(k.Name);
        if (k.Field.Form == kfName) names.insert(k.Name);
      }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(fileNames, c.fileNames);
    EXPECT_EQ(names, c.names);
  }
}

TEST(ObjectKeys, FindIgnoresLetterCaseAndStaysInItsTable) {
  struct Case {
    const char* type;  // nullptr: the common keys
    const char* asked;
    const char* found;  // nullptr: no such key there
  } cases[] = {
      {"TXT", "fontsize", "FontSize"},
      {"IMG", "FontSize", nullptr},
      {"GIF", "REFRESHFRAME", "RefreshFrame"},
      {"IMG", "RefreshFrame", nullptr},
      {nullptr, "displaydurationcycle", "DIsplayDurationCycle"},
      {nullptr, "ObjType", nullptr},
      {"TXT", "Line0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type ? c.type : "common") + " " + c.asked);
    const TObjectKey* k = FindObjectKey(c.type ? ObjectKindKeys(c.type) : CommonObjectKeys(), c.asked);
    if (!c.found) {
      EXPECT_EQ(k, nullptr);
      continue;
    }
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(std::string(k->Name), c.found);
  }
}

}  // namespace
