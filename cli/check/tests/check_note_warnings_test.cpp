#include "cli/check/note_warnings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli::check {
namespace {

// The warnings name each rule that judged no file, with the first file it
// failed on and its words, escaped and cut short, and each rule that reads
// names no file where it is set can hold: names nothing defines, together,
// and a name only other languages write, by a rule set for one language,
// with those languages; a rule's lines come together, rules in id order.
// The rules whose texts were cut share a line for each cause: a text
// written past the bound, one that renders past it.
TEST(CheckNoteWarnings, Texts) {
  CheckNotes notes;
  notes.failing = {
      {"typo", 1, "src/a.c", "unbound function 'nosuchfn'"},
      {"odd", 44, "lib/new\nline.c", "no matching overload for '_>_' applied to (int, string) \"\x1b[2J\""},
      {"pattern", 2, "b.c", "invalid regular expression \"" + std::string(300, '(') + "\""},
  };
  const std::vector<std::string> lines = check_note_warnings(notes);
  ASSERT_EQ(lines.size(), 3u);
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

  CheckNotes names;
  names.failing = {{"b_fails", 2, "a.go", "unbound function 'nosuchfn'"}, {"d_fails", 1, "a.go", "x"}};
  names.unwritten = {
      {"a_typo", {"slco"}, "", {}},
      {"b_fails", {"nlco", "s\tloc"}, "", {}},
      {"c_heads", {"headings"}, "go", {"md"}},
      {"c_heads", {"ow\tner"}, "go", {"c", "md"}},
      {"e_md_sloc", {"sloc"}, "md", {"c", "cpp", "go"}},
  };
  const std::string fails = ": it fails on every file where its `when` comes to read ";
  EXPECT_EQ(check_note_warnings(names),
            (std::vector<std::string>{
                "⚠ check `a_typo` reads `slco`, which no language writes and the project does not define" + fails +
                    "it, and the gate checks nothing by this rule there until its predicate is mended",
                "⚠ check `b_fails` reads `nlco` and `s\\tloc`, which no language writes and the project does not "
                "define" + fails + "them, and the gate checks nothing by this rule there until its predicate is mended",
                "⚠ check `b_fails` judged no file: its `when` failed on 2 files and gave true or false on none (the "
                "first a.go: unbound function 'nosuchfn'); the gate checks nothing by this rule until its predicate "
                "is mended",
                "⚠ check `c_heads` is set for go alone, and its `when` reads `headings`, which go never writes (only "
                "md writes it)" + fails + "it, and the gate checks nothing by this rule there until it is set where "
                "that name is written or its predicate is mended",
                "⚠ check `c_heads` is set for go alone, and its `when` reads `ow\\tner`, which go never writes (only "
                "c and md write it)" + fails + "it, and the gate checks nothing by this rule there until it is set "
                "where that name is written or its predicate is mended",
                "⚠ check `d_fails` judged no file: its `when` failed on 1 file and gave true or false on none (the "
                "first a.go: x); the gate checks nothing by this rule until its predicate is mended",
                "⚠ check `e_md_sloc` is set for md alone, and its `when` reads `sloc`, which md never writes (only "
                "c, cpp and go write it)" + fails + "it, and the gate checks nothing by this rule there until it is "
                "set where that name is written or its predicate is mended",
            }));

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
  for (const auto& c : cut_cases) EXPECT_EQ(check_note_warnings(CheckNotes{{}, c.cut, {}}), c.lines);
  EXPECT_TRUE(check_note_warnings(CheckNotes{}).empty());
}

}  // namespace
}  // namespace cli::check
