// The commands' option reader: what it fills in and which usage error it answers first.
#include "tools/uToolOptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumi::tool;

namespace {

// The options of a command shaped like `render`: two required arguments, a switch,
// numbers and a value read by a command's own rule.
struct TParsed {
  std::string Input, Out, Mode;
  bool Quiet = false;
  // Starting from 7, and Seed from 1, lets a test tell a default left alone from a number read as
  // zero.
  int32_t Count = 7;
  uint32_t Seed = 1;

  // Builds a fresh option set bound to this object's members and returns the usage error, or an
  // empty string when the arguments are accepted. A member whose option is not given keeps its
  // initial value.
  std::string Read(const TArgs& args) {
    TToolOptions options;
    options.Positional("INPUT", Input)
        .RequiredText("--out", "DIR", Out)
        .Flag("--quiet", Quiet)
        .Number("--count", "N", Count, -5, 100)
        .Number("--seed", "S", Seed, 0u, 4294967295u)
        .Value("--mode", "M", [this](const std::string& v) {
          // The rule returns the whole error text, and an empty string means the value was
          // accepted. Mode is set only after the check, so a refused value never reaches it.
          if (v != "fast" && v != "slow") return "--mode is fast or slow, not '" + v + "'";
          Mode = v;
          return std::string();
        });
    return options.Read(args);
  }
};

TEST(ToolOptions, FillsWhatIsGivenAndKeepsTheRest) {
  TParsed p;
  // The -5 after --count starts with a dash and is still its value. Both -5 and 4294967295 are
  // ends of their ranges, which are included.
  ASSERT_EQ(p.Read({"--count", "-5", "in.zqp", "--out", "-", "--mode", "slow", "--seed", "4294967295"}), "");
  EXPECT_EQ(p.Input, "in.zqp");
  EXPECT_EQ(p.Out, "-");  // a value is taken whatever it looks like
  EXPECT_EQ(p.Count, -5);
  EXPECT_EQ(p.Seed, 4294967295u);
  EXPECT_EQ(p.Mode, "slow");
  EXPECT_FALSE(p.Quiet);

  TParsed q;
  ASSERT_EQ(q.Read({"--quiet", "-", "--out", "o"}), "");
  EXPECT_EQ(q.Input, "-");  // "-" alone names a file
  EXPECT_TRUE(q.Quiet);
  EXPECT_EQ(q.Count, 7);
  EXPECT_EQ(q.Seed, 1u);
}

TEST(ToolOptions, AnswersTheFirstUsageError) {
  struct Case {
    TArgs args;
    // Faults met while walking the arguments win over missing ones: "--bogus --count x" answers
    // with --bogus although INPUT and --out are absent too. Missing ones follow the order of
    // declaration, so no arguments at all gives INPUT.
    std::string error;
  } cases[] = {
      {{}, "INPUT is missing"},
      {{"a"}, "--out DIR is missing"},
      {{"a", "--out", ""}, "--out DIR is missing"},
      {{"--out", "o"}, "INPUT is missing"},
      {{"a", "b", "--out", "o"}, "more than one INPUT"},
      {{"a", "--out", "o", "--bogus"}, "unknown option '--bogus'"},
      {{"a", "--out", "o", "-q"}, "unknown option '-q'"},
      {{"--bogus", "--count", "x"}, "unknown option '--bogus'"},
      {{"a", "--out"}, "--out needs DIR"},
      {{"a", "--out", "o", "--count", "101"}, "--count must be -5..100, not '101'"},
      {{"a", "--out", "o", "--count", "-6"}, "--count must be -5..100, not '-6'"},
      {{"a", "--out", "o", "--count", " 5"}, "--count must be -5..100, not ' 5'"},
      {{"a", "--out", "o", "--count", "5x"}, "--count must be -5..100, not '5x'"},
      {{"a", "--out", "o", "--count", ""}, "--count must be -5..100, not ''"},
      {{"a", "--out", "o", "--seed", "-1"}, "--seed must be 0..4294967295, not '-1'"},
      {{"a", "--out", "o", "--seed", "4294967296"}, "--seed must be 0..4294967295, not '4294967296'"},
      {{"a", "--out", "o", "--mode", "odd"}, "--mode is fast or slow, not 'odd'"},
      {{"a", "--out", "o", "--mode"}, "--mode needs M"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep an empty argument or a leading blank visible in the trace, as in
    // [--count][ 5].
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    TParsed p;
    EXPECT_EQ(p.Read(c.args), c.error);
  }
}

TEST(ToolOptions, SeveralPositionalsFillInOrder) {
  std::string input, output;
  TToolOptions options;
  options.Positional("INPUT", input).Positional("OUTPUT", output);
  // One option set is read three times here, so each Read must start counting positionals anew;
  // otherwise "x" and "y" would be surplus after the earlier calls.
  EXPECT_EQ(options.Read({"a"}), "OUTPUT is missing");
  EXPECT_EQ(options.Read({"a", "b", "c"}), "more than one OUTPUT");
  EXPECT_EQ(options.Read({"x", "y"}), "");
  EXPECT_EQ(input, "x");
  EXPECT_EQ(output, "y");

  TToolOptions none;
  // With no positional declared there is no name to blame, so the message quotes the argument
  // itself.
  EXPECT_EQ(none.Read({"stray"}), "unexpected argument 'stray'");
  EXPECT_EQ(none.Read({}), "");
}

TEST(ToolOptions, HelpIsSeenAnywhere) {
  EXPECT_TRUE(WantsHelp({"a", "--help"}));
  EXPECT_TRUE(WantsHelp({"-h"}));
  // Only the exact spellings count: a longer word or another case is not a request for help.
  EXPECT_FALSE(WantsHelp({"a", "--helpful", "-H"}));
  EXPECT_FALSE(WantsHelp({}));
}

}  // namespace
