// Narrowing the gate by place (--focus-path) and by rule (--focus), and the
// focus text shown in the findings.
#include <gtest/gtest.h>

#include "cli/check/focus.hpp"
#include "cli/check/tests/check_testing.hpp"

namespace {

using cli::check::FocusPattern;
using cli::check::make_focus_filter;
using check_testing::violation;

std::vector<std::string> values(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(FocusFilter, PatternsFromValues) {
  struct Case {
    const char* target;
    std::vector<std::string> values;
    std::vector<FocusPattern> patterns;
  };
  const std::string cwd = "/home/u/work";
  const Case cases[] = {
      // The same folder, spelled three ways.
      {"/home/u/work/proj", values({"./src/", "src", "src///"}),
       {{"src", std::nullopt}, {"src", std::nullopt}, {"src", std::nullopt}}},
      // Nothing left after normalising: no pattern.
      {"/home/u/work/proj", values({"./", "/", "././"}), {}},
      // The target itself and paths below it, as typed on the command line.
      {"proj", values({"proj", "proj/", "./proj/src/a.py", "projx"}),
       {{"proj", ""}, {"proj", ""}, {"proj/src/a.py", "src/a.py"}, {"projx", std::nullopt}}},
      // Absolute and relative forms meet through the current directory.
      {"proj", values({"/home/u/work/proj/src", "/home/u/work/proj"}),
       {{"/home/u/work/proj/src", "src"}, {"/home/u/work/proj", ""}}},
      {"/home/u/work/proj/", values({"proj/lib", "/home/u/work/proj/"}),
       {{"proj/lib", "lib"}, {"/home/u/work/proj", ""}}},
      // A target of "." is compared only in absolute form.
      {".", values({"src", "/home/u/work/src", "/home/u/work"}),
       {{"src", std::nullopt}, {"/home/u/work/src", std::nullopt}, {"/home/u/work", std::nullopt}}},
  };
  for (const Case& c : cases) {
    const auto filter = make_focus_filter(c.values, c.target, cwd);
    EXPECT_EQ(filter.patterns, c.patterns) << c.target << " " << c.values.front();
  }
  EXPECT_EQ(make_focus_filter(values({"a"}), "/t//", cwd).target, "/t");
}

TEST(FocusFilter, MatchesByRelativeOrFullPath) {
  struct Case {
    FocusPattern pattern;
    const char* relative;
    bool match;
  };
  const Case cases[] = {
      {{"x", ""}, "anything/at/all.py", true},
      {{"x", "src"}, "src", true},
      {{"x", "src"}, "src/a.py", true},
      {{"x", "src"}, "srcx/a.py", false},
      {{"x", "src"}, "lib/src/a.py", false},
      {{"src", std::nullopt}, "src/a.py", true},
      {{"src/a.py", std::nullopt}, "src/a.py", true},
      {{"src", std::nullopt}, "src2/a.py", false},
      // Without Q, the full path is tried as well.
      {{"/t/src", std::nullopt}, "src/a.py", true},
      {{"/t", std::nullopt}, "a.py", true},
      {{"/t/lib", std::nullopt}, "src/a.py", false},
  };
  for (const Case& c : cases) {
    const std::string full = std::string("/t/") + c.relative;
    EXPECT_EQ(cli::check::focus_path_matches(c.pattern, c.relative, full), c.match)
        << c.pattern.path << " vs " << c.relative;
  }
}

TEST(FocusFilter, KeepsOnlyPlacedViolationsUnderAPattern) {
  std::vector<graph::Violation> vs = {
      violation("cycle.mutual", "CYC", "{target}/src/a.py", 2),
      violation("check.bad", "LNT", "", 1),
      violation("threshold.file.sloc", "SIZ", "{target}/lib/b.py", 1),
      violation("threshold.file.sloc", "SIZ", "{target}/", 1),
      violation("threshold.file.sloc", "SIZ", "ext:os", 1),
  };
  auto focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"./src/"}), "/p/proj", "/p"), focused);
  ASSERT_EQ(focused.size(), 1u);
  EXPECT_EQ(focused[0].location, "{target}/src/a.py");

  // The absolute target keeps every violation that has a place in it.
  focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"/p/proj"}), "/p/proj", "/p"), focused);
  EXPECT_EQ(focused.size(), 2u);

  // A value that makes no pattern filters nothing.
  focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"./"}), "/p/proj", "/p"), focused);
  EXPECT_EQ(focused, vs);
}

TEST(RuleFocus, RuleIdLastSegmentOrGroup) {
  const auto hk = violation("threshold.file.hk", "CPL", "{target}/a.py", 1);
  const auto cycle = violation("cycle.mutual", "CYC", "{target}/a.py", 1);
  const auto check = violation("check.inline_tests_too_large", "TST", "{target}/a.py", 1);
  struct Case {
    std::vector<std::string> values;
    bool hk, cycle, check;
  };
  const Case cases[] = {
      {values({"hk"}), true, false, false},
      {values({"threshold.file.hk"}), true, false, false},
      {values({"CPL"}), true, false, false},
      {values({"CYC"}), false, true, false},
      {values({"cycle"}), false, false, false},
      {values({"cyc"}), false, false, false},
      {values({"inline_tests_too_large"}), false, false, true},
      {values({"TST", "mutual"}), false, true, true},
      {values({"file.hk"}), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::check::rule_in_focus(c.values, hk), c.hk) << c.values.front();
    EXPECT_EQ(cli::check::rule_in_focus(c.values, cycle), c.cycle) << c.values.front();
    EXPECT_EQ(cli::check::rule_in_focus(c.values, check), c.check) << c.values.front();
  }
  std::vector<graph::Violation> all = {hk, cycle, check};
  cli::check::apply_rule_focus({}, all);
  EXPECT_EQ(all.size(), 3u);
}

TEST(FocusText, PartsAsTyped) {
  EXPECT_EQ(cli::check::focus_text({}, {}), "");
  EXPECT_EQ(cli::check::focus_text(values({"./", "src"}), {}), " (focused on path ./, src)");
  EXPECT_EQ(cli::check::focus_text({}, values({"CYC"})), " (focused on rule CYC)");
  EXPECT_EQ(cli::check::focus_text(values({"src"}), values({"hk", "CYC"})),
            " (focused on path src; rule hk, CYC)");
}

}  // namespace
