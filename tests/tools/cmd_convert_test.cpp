// lumivale-studio convert, run as a program (LUMI_STUDIO): what it refuses to pass on to
// the player.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/uTestBytes.h"
#include "support/uTestFiles.h"
#include "support/uTestProcess.h"
#include "support/uTestProject.h"

using namespace lumi;
using namespace lumi::test;

// A bundle the player can only answer with an error ("the bundle lists no project file",
// a project that does not load) is refused, as is one claiming more files than a project
// can use (ten million empty ones cost seconds and hundreds of MB to plan).
TEST_F(ToolTest, ConvertRefusesABundleWithoutAProject) {
  const Bytes project = TProjectBytes().Build();
  std::vector<Bytes> many = {Bytes(HeaderText({"ZQHeader.dat", "p.zqp"})), project};
  many.resize(5000);  // empty files
  struct Case {
    const char* Name;
    Bytes Bundle;
    const char* Message;
  } cases[] = {
      {"an empty header", BundleOf({Bytes(), project}), "lists no project file"},
      {"a header listing no file", BundleOf({Bytes(HeaderText({})), project}), "lists no project file"},
      {"a header listing the header only", BundleOf({Bytes(HeaderText({"ZQHeader.dat"})), project}),
       "lists no project file"},
      {"a project that does not load",
       BundleOf({Bytes(HeaderText({"ZQHeader.dat", "p.zqp"})), Bytes("ZQ060697 and no more")}),
       "the bundled project cannot be loaded"},
      {"5000 files", BundleOf(many), "claims 5000 files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    WriteFile(dir / "player", Bytes(2000, 0x7f));
    WriteFile(dir / "Old.scr", Cat({Bytes("MZ"), Bytes(1000, 0), c.Bundle}));
    std::string out;
    EXPECT_EQ(Studio("convert " + Quote(dir / "Old.scr") + " --out " + Quote(dir / "New.scr") + " --player " +
                         Quote(dir / "player"),
                     &out),
              1);
    EXPECT_NE(out.find(c.Message), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "New.scr"));
  }
  // The same bundle with its project converts.
  TTempDir dir;
  WriteFile(dir / "player", Bytes(2000, 0x7f));
  WriteFile(dir / "Old.scr", Cat({Bytes("MZ"), Bytes(1000, 0), BundleOf({Bytes(HeaderText({"ZQHeader.dat", "p.zqp"})), project})}));
  std::string out;
  EXPECT_EQ(Studio("convert " + Quote(dir / "Old.scr") + " --out " + Quote(dir / "New.scr") + " --player " +
                       Quote(dir / "player"),
                   &out),
            0)
      << out;
}
