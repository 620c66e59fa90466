// Folder functions mapped onto the XDG base directories.
#include "config/uFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/uPaths.h"
#include "support/uTestProcess.h"

using namespace lumi;
using lumi::test::TEnvGuard;

TEST(Folders, WinVersionIsZero) { EXPECT_EQ(GetWinVersion(), 0); }

// Each case gives both variables the same value, with HOME pinned so that the fallback cases have
// a known result. "/x/base" and "/x/base/" must both end in a single slash before "Quorvane",
// while unset, empty and relative values all fall back to the folders under HOME.
TEST(Folders, CommonAndUserDataFollowXdgVariables) {
  TEnvGuard home("HOME", "/home/tester");
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::string common;  // XDG_DATA_HOME
    std::string user;    // XDG_CONFIG_HOME
  } cases[] = {
      {"set", "/x/base", "/x/base/Quorvane/Common/", "/x/base/Quorvane/"},
      {"set with trailing slash", "/x/base/", "/x/base/Quorvane/Common/", "/x/base/Quorvane/"},
      {"unset", std::nullopt, "/home/tester/.local/share/Quorvane/Common/", "/home/tester/.config/Quorvane/"},
      {"empty", "", "/home/tester/.local/share/Quorvane/Common/", "/home/tester/.config/Quorvane/"},
      {"relative is ignored", "rel/base", "/home/tester/.local/share/Quorvane/Common/",
       "/home/tester/.config/Quorvane/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEnvGuard data("XDG_DATA_HOME", c.value);
    TEnvGuard config("XDG_CONFIG_HOME", c.value);
    EXPECT_EQ(GetCommonDir(), c.common);
    EXPECT_EQ(GetUserDataDir(), c.user);
  }
}

// Two different values show which variable feeds which function; the table above sets both alike,
// so it would pass even if they were swapped.
TEST(Folders, CommonAndUserDataAreIndependent) {
  TEnvGuard data("XDG_DATA_HOME", "/d");
  TEnvGuard config("XDG_CONFIG_HOME", "/c");
  EXPECT_EQ(GetCommonDir(), "/d/Quorvane/Common/");
  EXPECT_EQ(GetUserDataDir(), "/c/Quorvane/");
}

// Unlike the other folders here, this one ends without a slash, and a slash at the end of HOME
// must not be doubled.
TEST(Folders, DocumentsHasNoTrailingSlash) {
  {
    TEnvGuard home("HOME", "/home/tester");
    EXPECT_EQ(GetMyDocumentsDir(), "/home/tester/Documents");
  }
  {
    TEnvGuard home("HOME", "/home/tester/");
    EXPECT_EQ(GetMyDocumentsDir(), "/home/tester/Documents");
  }
}

// The account's home differs from machine to machine, so only the fixed parts are checked: an
// absolute path and the suffix. XDG_DATA_HOME has to be unset too, as it would take precedence.
TEST(Folders, WithoutHomeThePasswordDatabaseAnswers) {
  TEnvGuard home("HOME", std::nullopt);
  TEnvGuard data("XDG_DATA_HOME", std::nullopt);
  const std::string common = GetCommonDir();
  ASSERT_FALSE(common.empty());
  EXPECT_EQ(common.front(), '/');
  EXPECT_TRUE(common.ends_with("/.local/share/Quorvane/Common/")) << common;
}

TEST(Folders, ProgramFilesIsTheProgramFolder) {
  const std::string dir = GetProgramFilesDir();
  // Stops the test here on an empty result, because back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // The test program does not live in a "LumivaleStudio" folder, so nothing is taken out.
  EXPECT_EQ(dir, ExtractFilePath(ProgramPath()));
}
