#include "cli/check/note_warnings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli::check {
namespace {

// The warnings name each rule that judged no file, with the first file it
// failed on and its words, escaped and cut short; a rule set for one
// language that reads a name only others write is told as such, with
// those languages; the rules whose texts were cut share a line for each
// cause: a text written past the bound, one that renders past it.
TEST(CheckNoteWarnings, Texts) {
  CheckNotes notes;
  notes.failing = {
      {"typo", 1, "src/a.c", "unbound function 'nosuchfn'", "", "", {}},
      {"odd", 44, "lib/new\nline.c", "no matching overload for '_>_' applied to (int, string) \"\x1b[2J\"", "", "",
       {}},
      {"pattern", 2, "b.c", "invalid regular expression \"" + std::string(300, '(') + "\"", "", "", {}},
      {"heads", 3, "main.go", "unbound variable 'headings'", "go", "headings", {"md"}},
      {"shared", 1, "a.c", "unbound variable 'ow\tner'", "c", "ow\tner", {"md", "python"}},
  };
  const std::vector<std::string> lines = check_note_warnings(notes);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "⚠ check `typo` judged no file: its `when` failed on 1 file and gave true or false on none (the first "
            "src/a.c: unbound function 'nosuchfn'); the gate checks nothing by this rule until its predicate is "
            "mended");
  EXPECT_EQ(lines[1],
            "⚠ check `odd` judged no file: its `when` failed on 44 files and gave true or false on none (the first "
            "lib/new\\nline.c: no matching overload for '_>_' applied to (int, string) \"\\x1b[2J\"); the "
            "gate checks nothing by this rule until its predicate is mended");
  EXPECT_NE(lines[2].find(": invalid regular expression \"" + std::string(170, '(')), std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[2].find(std::string(200, '(')), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("(…); the gate checks nothing"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3],
            "⚠ check `heads` judged no file: it is set for go alone, and its `when` reads `headings`, which only md "
            "writes: it failed on 3 files (the first main.go); the gate checks nothing by this rule until it is set "
            "where that name is written or its predicate is mended");
  EXPECT_EQ(lines[4],
            "⚠ check `shared` judged no file: it is set for c alone, and its `when` reads `ow\\tner`, which only md "
            "and python write: it failed on 1 file (the first a.c); the gate checks nothing by this rule until it "
            "is set where that name is written or its predicate is mended");

  const std::string written = "had a message, why or fix written past 8192 bytes, read up to there (each ends in \"…\")";
  const std::string rendered = "had a message, why or fix that renders past 8192 bytes, cut there (each ends in \"…\")";
  const struct {
    std::vector<CutRule> cut;
    std::vector<std::string> lines;
  } cut_cases[] = {
      {{{"loud", 0, 1}}, {"⚠ 1 finding of check `loud` " + rendered}},
      {{{"long", 2, 0}}, {"⚠ 2 findings of check `long` " + written}},
      {{{"loud", 0, 44}, {"louder", 0, 3}},
       {"⚠ 47 findings of 2 check rules " + rendered + ": `loud` (44) and `louder` (3)"}},
      {{{"a", 0, 1}, {"b", 0, 1}, {"c", 0, 1}, {"d", 0, 1}, {"e", 0, 1}, {"f", 0, 2}, {"g", 0, 1}},
       {"⚠ 8 findings of 7 check rules " + rendered + ": `a` (1), `b` (1), `c` (1), `d` (1), `e` (1) and 2 more"}},
      // A rule with findings of both causes is in both lines, each with its
      // own count.
      {{{"both", 2, 1}, {"rendered", 0, 3}},
       {"⚠ 2 findings of check `both` " + written,
        "⚠ 4 findings of 2 check rules " + rendered + ": `both` (1) and `rendered` (3)"}},
  };
  for (const auto& c : cut_cases) EXPECT_EQ(check_note_warnings(CheckNotes{{}, c.cut}), c.lines);
  EXPECT_TRUE(check_note_warnings(CheckNotes{}).empty());
}

}  // namespace
}  // namespace cli::check
