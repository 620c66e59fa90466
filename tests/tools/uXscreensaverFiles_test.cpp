// The ~/.xscreensaver edits of register/unregister, on sample files: the entry is added as
// a line of its own at the end of the programs: list and taken out again, every other byte
// kept.
#include "tools/uXscreensaverFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumi::tool;

namespace {

const char kPath[] = "/home/u/.local/lib/lumivale/Lake.scr";

// Cases: the file before, and the file after adding (E stands for the added entry line).
struct TCase {
  const char* name;
  std::string before;
  std::string after;  // with "E" where the entry goes
};

std::string WithEntry(std::string s) {
  const std::string entry = XssProgramEntry("Lake", kPath);
  const size_t p = s.find("E\n");
  return s.replace(p, 2, entry);
}

TEST(XscreensaverFiles, AddAndRemoveKeepEveryOtherByte) {
  const TCase cases[] = {
      {"list ended by an empty line (as xscreensaver writes it)",
       "# made by xscreensaver\nmode:\t\tone\nselected:\t1\n"
       "programs:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
       "-\t\t\t\tqix --root\t\t\t\t    \\n\\\n\n\npointerHysteresis:\t10\n",
       "# made by xscreensaver\nmode:\t\tone\nselected:\t1\n"
       "programs:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
       "-\t\t\t\tqix --root\t\t\t\t    \\n\\\nE\n\n\npointerHysteresis:\t10\n"},
      {"last entry without continuation (as the system defaults end)",
       "programs: \\\n  maze -root \\n\\\n  GL: \"Big\" superquadrics -root \\n\n\ntimeout: 0:10:00\n",
       "programs: \\\n  maze -root \\n\\\nE\n  GL: \"Big\" superquadrics -root \\n\n\ntimeout: 0:10:00\n"},
      {"last entry over two lines",
       "programs: \\\n  maze -root \\n\\\n  qix -root \\\n    -solid \\n\nlock: False\n",
       "programs: \\\n  maze -root \\n\\\nE\n  qix -root \\\n    -solid \\n\nlock: False\n"},
      {"empty list", "lock: True\nprograms:\t\\\n\ntimeout: 1\n", "lock: True\nprograms:\t\\\nE\n\ntimeout: 1\n"},
      {"no programs: list", "lock: True\n", "lock: True\nprograms:\t\\\nE\n\n"},
      {"no programs: list, no last line break", "lock: True", "lock: True\nprograms:\t\\\nE\n\n"},
      {"list ending the file", "programs: \\\n  maze -root \\n\\\n", "programs: \\\n  maze -root \\n\\\nE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string added = AddXssProgram(c.before, "Lake", kPath);
    EXPECT_EQ(added, WithEntry(c.after));
    EXPECT_TRUE(HasXssProgram(added, kPath));
    EXPECT_EQ(AddXssProgram(added, "Lake", kPath), added) << "added twice";
    const std::string removed = RemoveXssProgram(added, kPath);
    // A list made from nothing leaves its empty header; the file itself was untouched.
    if (c.before.find("programs") == std::string::npos) {
      EXPECT_EQ(removed.substr(0, removed.size() - EmptyXssPrograms().size()) + EmptyXssPrograms(), removed);
    } else {
      EXPECT_EQ(removed, c.before);
    }
    EXPECT_EQ(RemoveXssProgram(removed, kPath), removed) << "removed twice";
  }
  EXPECT_EQ(AddXssProgram("", "Lake", kPath), WithEntry("programs:\t\\\nE\n\n"));
  EXPECT_EQ(RemoveXssProgram(AddXssProgram("", "Lake", kPath), kPath), EmptyXssPrograms());
}

TEST(XscreensaverFiles, ListOnTheHeaderLineMovesBehindTheEntry) {
  const std::string before = "programs: maze -root\ntimeout: 1\n";
  const std::string added = AddXssProgram(before, "Lake", kPath);
  EXPECT_EQ(added, "programs:\t\\\n" + XssProgramEntry("Lake", kPath) + "\t\t\t\tmaze -root\ntimeout: 1\n");
  EXPECT_TRUE(HasXssProgram(added, kPath));
  EXPECT_TRUE(HasXssProgram(added, "maze"));
}

TEST(XscreensaverFiles, RemovesEntriesTheSettingsProgramRewrote) {
  // xscreensaver's settings program writes the list in its own layout, options added.
  const std::string before = "programs:\t\\\n  maze --root \\n\\\n";
  const std::string rewritten = before + "-  \"Lake\"  " + kPath + " --root --speed 50  \\n\\\n" +
                                "  qix --root \\n\n\nlock: False\n";
  EXPECT_EQ(RemoveXssProgram(rewritten, kPath), before + "  qix --root \\n\n\nlock: False\n");
  // As the list's last entry, without continuation: the line before must stop continuing.
  const std::string last = before + "  \"Lake\" " + kPath + " --root \\n\nlock: False\n";
  EXPECT_EQ(RemoveXssProgram(last, kPath), before + "\nlock: False\n");
  // Another program that merely mentions the path in an argument is not ours... unless
  // it runs it: only whole words count.
  const std::string other = before + "  cat " + std::string(kPath) + "x \\n\\\n\n";
  EXPECT_EQ(RemoveXssProgram(other, kPath), other);
}

TEST(XscreensaverFiles, DescriptionNameAndText) {
  struct {
    const char* program;
    const char* expected;
  } names[] = {{"/x/Dusk.scr", "dusk.scr.xml"}, {"Lake.SCR", "lake.scr.xml"}, {"my-Saver.2.scr", "my-saver.2.scr.xml"}};
  for (const auto& n : names) EXPECT_EQ(XssDescriptionName(n.program), n.expected);
  const std::string d = XssDescription("Dusk.scr", "Dusk");
  EXPECT_NE(d.find("<screensaver name=\"Dusk.scr\" _label=\"Dusk\">"), std::string::npos);
  EXPECT_EQ(d.find("name=\"lumivale\""), std::string::npos);
  EXPECT_NE(d.find("--speed %"), std::string::npos);
}

}  // namespace
