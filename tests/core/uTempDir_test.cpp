// The private temporary folders of the player and the builder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "core/uErrors.h"
#include "core/uTempDir.h"

using namespace lumi;
using namespace lumi::test;

TEST(PrivateTempDir, CreatesAPrivateFolderAndReusesOnlyARealOwnOne) {
  TTempDir base;
  std::string d = PrivateTempDir("Sea.scr", base.Path());
  EXPECT_EQ(d, base / "Sea.scr/");
  struct stat st {};
  ASSERT_EQ(::lstat(d.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An existing folder of ours is used again, narrowed to 0700.
  ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
  EXPECT_EQ(PrivateTempDir("Sea.scr", base.Path()), d);
  ASSERT_EQ(::lstat(d.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrivateTempDir, RefusesWhatIsNotARealFolder) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& other)> plant;
  };
  const Case cases[] = {
      {"symlink to a folder", [](const std::string& p, const std::string& o) { ASSERT_EQ(::symlink(o.c_str(), p.c_str()), 0); }},
      {"dangling symlink", [](const std::string& p, const std::string& o) { ASSERT_EQ(::symlink((o + "/nope").c_str(), p.c_str()), 0); }},
      {"plain file", [](const std::string& p, const std::string&) { WriteFile(p, Bytes("x")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir base;
    std::string other = base / "elsewhere";
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    c.plant(base / "prog", other);
    EXPECT_THROW(PrivateTempDir("prog", base.Path()), ELumiError);
    EXPECT_EQ(ListDir(other), std::vector<std::string>{});
  }
  EXPECT_THROW(PrivateTempDir("../up", "/tmp"), ELumiError);
  EXPECT_THROW(PrivateTempDir("", "/tmp"), ELumiError);
}

TEST(UserTempDir, FollowsTheEnvironmentInOrder) {
  TTempDir a, b;
  std::string sa = a.Path().substr(0, a.Path().size() - 1), sb = b.Path().substr(0, b.Path().size() - 1);
  setenv("XDG_RUNTIME_DIR", sa.c_str(), 1);
  setenv("TMPDIR", sb.c_str(), 1);
  EXPECT_EQ(UserTempDir(), sa);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(UserTempDir(), sb);
  setenv("TMPDIR", "/nonexistent-lumi", 1);
  EXPECT_EQ(UserTempDir(), "/tmp");
  unsetenv("TMPDIR");
}

TEST(CreatePrivateFile, RefusesALinkAndTruncatesAFile) {
  TTempDir base;
  WriteFile(base / "victim", Bytes("keep"));
  ASSERT_EQ(::symlink((base / "victim").c_str(), (base / "link").c_str()), 0);
  EXPECT_THROW(CreatePrivateFile(base / "link"), ELumiError);
  EXPECT_EQ(ReadFile(base / "victim"), Bytes("keep"));
  ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
  EXPECT_THROW(CreatePrivateFile(base / "fifo"), ELumiError);
  int fd = CreatePrivateFile(base / "victim");
  ::close(fd);
  EXPECT_EQ(ReadFile(base / "victim"), Bytes());
}
