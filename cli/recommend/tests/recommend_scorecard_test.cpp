/*
 * These tests render scorecards through render_scorecard for the "python" language over the small
 * sample level from recommend_testing.hpp. Each test either compares the whole card with an exact
 * text or searches the card for fragments of it. The card and chosen_card helpers fill in
 * defaults, so each test only states the severity tiers, focus, top count, focus paths, principles
 * or language choice that it varies. Together the tests cover the principle table, the
 * worst-modules list, focus on a principle, a metric or cycles, the notes about focus paths and
 * languages, column fitting, and the escaping of file names.
 */
#include "cli/recommend/scorecard.hpp"

#include <gtest/gtest.h>

#include "cli/recommend/tests/recommend_testing.hpp"

namespace cli::recommend {
namespace {

using testing::module;
using testing::principle;
using testing::sample_level;
using testing::sample_principles;

// By default the card shows both the warning and the info tier, with no focus, no top limit, no
// focus paths and the four sample principles. The FullCard test shows that with no focus paths
// every module is listed.
std::string card(const graph::LevelGraph& level, std::vector<Severity> tiers = {Severity::Warning, Severity::Info},
                 std::optional<Focus> focus = {}, std::optional<std::uint64_t> top = {},
                 std::vector<std::string> paths = {}, std::vector<api::Principle> principles = sample_principles()) {
  const check::FocusFilter filter = check::make_focus_filter(paths, "/proj", "/proj");
  return render_scorecard("python", level, principles, tiers, top, focus, filter);
}

// Spells out runs of column padding so that the expected texts state their widths as numbers.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The closing line of every card that has a ranked list. The clean cards in NoBreachesNoFocus and
// SaysWhichOfSeveralLanguagesItScores end without it.
const std::string kHint =
    "\n→ vorlix report . --plugins python --prompt <PRINCIPLE|METRIC>   (AI fix-prompt to stdout)\n";

// Worked counts with sloc tiers 10 and 20: the values 25, 12, 5, 30 and 1 give SRP 2 WARN and 3
// INFO, so INFO also counts the warning breaches. The external module, at 1000, is never counted.
// Ties in the worst list: b.py and pkg/d.py both have two warning breaches, and hk 80 against 30
// puts b.py first. DIP has no row, because no module holds fan_out and fan_out has no thresholds.
// Titles lose their "ID — " prefix.
TEST(Scorecard, FullCard) {
  // PRINCIPLE is as wide as its longest text (31 bytes); rows by WARN, then
  // INFO; the worst list by warning breaches, info breaches, then hk.
  EXPECT_EQ(card(sample_level()),
            "scorecard  (python, 5 files)\n"
            "\n"
            "PRESET  PRINCIPLE" + blanks(24) + "WARN  INFO  TOP MODULE\n"
            "ADP     Acyclic Dependencies Principle" + blanks(6) + "5     5  b.py (cycle)\n"
            "SRP     Single Responsibility Principle" + blanks(5) + "2     3  pkg/d.py (Source lines 30)\n"
            "KISS    Keep It Simple" + blanks(22) + "1     2  b.py (Cognitive 5)\n"
            "\n"
            "WORST MODULES\n"
            " 1 warn b.py      Cognitive 5  +Source lines, cycle\n"
            " 2 warn pkg/d.py  Source lines 30  +Cognitive, cycle\n"
            " 3 warn a.py      Source lines 25  +cycle\n"
            " 4 warn pkg/e.py  cycle\n"
            " 5 warn pkg/c.py  cycle\n" +
                kHint);
}

// The tiers choose the count columns, and also which breaches the worst list names.
TEST(Scorecard, SeverityTiersChooseColumnsAndBreaches) {
  const std::string info = card(sample_level(), {Severity::Info});
  EXPECT_NE(info.find("PRINCIPLE" + blanks(24) + "INFO  TOP MODULE\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("WARN"), std::string::npos);
  // Only info breaches, and no cycle breach, in the list.
  EXPECT_NE(info.find(" 1 info b.py      Cognitive 5  +Source lines\n 2 info pkg/d.py  Source lines 30  +Cognitive\n"
                      " 3 info a.py      Source lines 25\n\n"),
            std::string::npos)
      << info;
  EXPECT_EQ(info.find("cycle\n"), std::string::npos) << info;

  const std::string warning = card(sample_level(), {Severity::Warning});
  EXPECT_NE(warning.find("PRINCIPLE" + blanks(24) + "WARN  TOP MODULE\n"), std::string::npos) << warning;
  EXPECT_EQ(warning.find("INFO"), std::string::npos);

  // Severity::Auto gives the same two columns as asking for both tiers.
  for (const auto& tiers : {std::vector<Severity>{Severity::Auto}, std::vector<Severity>{Severity::Warning, Severity::Info}}) {
    EXPECT_NE(card(sample_level(), tiers).find("  WARN  INFO  TOP MODULE\n"), std::string::npos);
  }
}

// A level without breaches: every module clean, no cycle.
graph::LevelGraph clean_level() {
  // The sloc value 1 is below the info tier of 10, and cognitive 0 is below 2. hk is left as it
  // is, because it has no thresholds and so never breaches.
  graph::LevelGraph level = sample_level();
  level.cycles.clear();
  for (api::Node& node : level.nodes) {
    node.attributes.erase("cycle");
    node.attributes["sloc"] = std::int64_t{1};
    node.attributes["cognitive"] = std::int64_t{0};
  }
  return level;
}

// When nothing breaches, the card is the title line and one sentence: no table, no list and no
// closing hint.
TEST(Scorecard, NoBreachesNoFocus) {
  EXPECT_EQ(card(clean_level()), "scorecard  (python, 5 files)\n\nNo threshold breaches for the selected severity.\n");
}

// Every sloc value is set to 2, which is below both tiers, and pkg/d.py is set to 0. The focused
// row still shows, with 0 0, and the list ranks every module with the "—" mark. The four modules
// at 2 come in name order, and the value 0 prints the label alone.
TEST(Scorecard, PrincipleFocusKeepsItsRowAndListsItsMetric) {
  graph::LevelGraph level = sample_level();
  for (api::Node& node : level.nodes) node.attributes["sloc"] = std::int64_t{2};
  level.nodes[3].attributes["sloc"] = std::int64_t{0};
  EXPECT_EQ(card(level, {Severity::Warning, Severity::Info}, Focus{Focus::Kind::Principle, "SRP"}),
            "scorecard  (python, 5 files)\n"
            "\n"
            "PRESET  PRINCIPLE" + blanks(24) + "WARN  INFO  TOP MODULE\n"
            "SRP     Single Responsibility Principle" + blanks(5) + "0     0  a.py (Source lines 2)\n"
            "\n"
            "WORST MODULES\n"
            " 1 —    a.py      Source lines 2\n"
            " 2 —    b.py      Source lines 2\n"
            " 3 —    pkg/c.py  Source lines 2\n"
            " 4 —    pkg/e.py  Source lines 2\n"
            " 5 —    pkg/d.py  Source lines\n" +
                kHint);
}

// Metric focus replaces the table with a "focus:" line made of the label and the name. The list is
// ranked by hk, 80 then 50, cut to the top 2, and marked "—" because hk has no tiers.
TEST(Scorecard, MetricFocusListsTheTopModules) {
  const std::string hk = card(sample_level(), {Severity::Warning}, Focus{Focus::Kind::Metric, "hk"}, 2);
  EXPECT_EQ(hk,
            "scorecard  (python, 5 files)\n"
            "\n"
            "focus: HK — God-object risk\n"
            "\n"
            "WORST MODULES\n"
            " 1 —    b.py  HK 80\n"
            " 2 —    a.py  HK 50\n" +
                kHint);
  // An empty tier list still marks the tiers: pkg/d.py 30 and a.py 25 are past 20 and get "warn",
  // while b.py 12 is past 10 only and gets "info".
  const std::string sloc = card(sample_level(), {}, Focus{Focus::Kind::Metric, "sloc"}, 3);
  EXPECT_NE(sloc.find(" 1 warn pkg/d.py  Source lines 30\n 2 warn a.py      Source lines 25\n 3 info b.py      "
                      "Source lines 12\n"),
            std::string::npos)
      << sloc;
}

// Without --top, one cycle is shown, the three-module chain, with a warning against fixing several
// at once. With --top 2 both cycles are listed, the chain first. With no cycles the card says "0
// cycles" and "(none)".
TEST(Scorecard, CycleFocus) {
  const Focus cycle{Focus::Kind::Metric, "cycle"};
  const std::string one = card(sample_level(), {}, cycle);
  EXPECT_NE(one.find("focus: cycle — dependency cycles\n\nWORST MODULES\n"
                     "  one cycle (chain, 3 modules) — all members listed; fix one cycle at a time (avoid --top 2+):\n"
                     " 1 warn pkg/d.py  chain\n 2 warn pkg/e.py  chain\n 3 warn pkg/c.py  chain\n\n→"),
            std::string::npos)
      << one;
  const std::string two = card(sample_level(), {}, cycle, 2);
  EXPECT_NE(two.find("  2 cycles — all members listed:\n 1 warn pkg/d.py  chain\n 2 warn pkg/e.py  chain\n"
                     " 3 warn pkg/c.py  chain\n 4 warn b.py      mutual\n 5 warn a.py      mutual\n"),
            std::string::npos)
      << two;
  graph::LevelGraph acyclic = sample_level();
  acyclic.cycles.clear();
  EXPECT_NE(card(acyclic, {}, cycle).find("WORST MODULES\n  0 cycles — all members listed:\n  (none)\n"),
            std::string::npos);
}

// substr(9) drops the nine bytes of "{target}/", so each module id becomes "{target}/src/…".
// External nodes keep the "ext:" id they already have.
TEST(Scorecard, FocusPathNoteSuggestsTheReportedForm) {
  graph::LevelGraph level = sample_level();
  for (api::Node& node : level.nodes) {
    if (node.kind != "external") node.id = "{target}/src/" + node.id.substr(9);
  }
  // The path "lib" matches none of the 5 ranked modules, and the note suggests 'src', the first
  // folder of the reported locations.
  const std::string note = card(level, {}, {}, {}, {"lib"});
  EXPECT_NE(note.find("WORST MODULES\n  (no module matched --focus-path — 0 of 5 ranked modules.\n"
                      "   Reported locations look like 'src/…'; did you mean --focus-path 'src'?  Run once without "
                      "--focus-path to see the exact form.)\n"),
            std::string::npos)
      << note;
  // A module in the folder passes; the counts still cover every module.
  const std::string kept = card(level, {}, {}, {}, {"src/pkg"});
  // The ADP counts are still 5 and 5 although only the three pkg modules are listed.
  EXPECT_NE(kept.find("ADP     Acyclic Dependencies Principle" + blanks(6) + "5     5"), std::string::npos) << kept;
  EXPECT_NE(kept.find(" 1 warn src/pkg/d.py  Source lines 30  +Cognitive, cycle\n 2 warn src/pkg/e.py  cycle\n"
                      " 3 warn src/pkg/c.py  cycle\n"),
            std::string::npos)
      << kept;
}

// Renders with an empty tier list and no top or focus, and passes a LanguageChoice. In these rows
// its first field lists the languages present, its second names a principle id, and its third
// lists the languages that the focus paths hold.
std::string chosen_card(const graph::LevelGraph& level, const LanguageChoice& choice,
                        std::vector<std::string> paths = {}) {
  const check::FocusFilter filter = check::make_focus_filter(paths, "/proj", "/proj");
  return render_scorecard("python", level, sample_principles(), {}, {}, {}, filter, choice);
}

// With several languages and no --language, the line under the title says
// which one is scored, why, and how to score another; with one language,
// or one chosen, nothing is said.
TEST(Scorecard, SaysWhichOfSeveralLanguagesItScores) {
  struct Row {
    LanguageChoice choice;
    std::string line;  // "" for none
  };
  // No choice, or a single language, adds no line. With two languages the line names the other
  // one; with three it offers "<js|ts>". With a principle id, the reason becomes the one language
  // that has it.
  const Row rows[] = {
      {{}, ""},
      {{{"python"}, {}, {}}, ""},
      {{{"md", "python"}, {}, {}},
       "scored python, the first by name of the languages md, python; --language md scores the other\n"},
      {{{"js", "python", "ts"}, {}, {}},
       "scored python, the first by name of the languages js, python, ts; --language <js|ts> scores another\n"},
      {{{"js", "python"}, "SRP", {}},
       "scored python, the one of the languages js, python that has 'SRP'; --language js scores the other\n"},
  };
  for (const Row& row : rows) {
    // On the clean level the card has only the title, the language line and the no-breach
    // sentence, so the rows compare whole texts.
    const std::string text = chosen_card(clean_level(), row.choice);
    EXPECT_EQ(text, "scorecard  (python, 5 files)\n" + row.line +
                        "\nNo threshold breaches for the selected severity.\n")
        << row.line;
  }
}

// A focus path that selects no module of the scored language says so even
// when nothing breaches, with the language's module count; when it names
// modules of another language, the note says which --language scores them.
// A focus that selects clean modules of the language lists none, and says
// no more.
TEST(Scorecard, FocusPathMissingTheLanguageAlwaysNotes) {
  const std::string clean = "scorecard  (python, 5 files)\n\nNo threshold breaches for the selected severity.\n";
  // With no breaches the note follows the clean sentence and says "0 of 5 modules", not "ranked".
  // It suggests 'pkg', the only folder among the module paths.
  EXPECT_EQ(chosen_card(clean_level(), {}, {"web"}),
            clean + "  (no module matched --focus-path — 0 of 5 modules.\n   Reported locations look like 'pkg/…'; "
                    "did you mean --focus-path 'pkg'?  Run once without --focus-path to see the exact form.)\n");
  // When the third field names js, the note points to --language js instead of suggesting a path.
  const LanguageChoice elsewhere{{"js", "python"}, {}, {"js"}};
  EXPECT_EQ(chosen_card(clean_level(), elsewhere, {"web"}),
            "scorecard  (python, 5 files)\n"
            "scored python, the first by name of the languages js, python; --language js scores the other\n\n"
            "No threshold breaches for the selected severity.\n"
            "  (no module matched --focus-path — 0 of 5 modules.\n"
            "   The paths hold modules of js: --language js scores them.)\n");
  // A path that selects only clean modules of the language adds nothing to the clean card.
  EXPECT_EQ(chosen_card(clean_level(), {}, {"pkg"}), clean);

  // With breaches elsewhere in the language, the note counts the ranked
  // modules; a focus on a module without breaches lists none.
  const std::string missed = chosen_card(sample_level(), LanguageChoice{{}, {}, {"js", "ts"}}, {"web"});
  EXPECT_NE(missed.find("WORST MODULES\n  (no module matched --focus-path — 0 of 5 ranked modules.\n"
                        "   The paths hold modules of js, ts: --language js scores them.)\n"),
            std::string::npos)
      << missed;
  graph::LevelGraph level = sample_level();
  // pkg/clean.py has sloc 1 and no cycle, so it is below every tier. Focusing on it leaves the
  // worst list with "(none)".
  level.nodes.push_back(module("pkg/clean.py", {{"sloc", std::int64_t{1}}}));
  const std::string none = chosen_card(level, {}, {"pkg/clean.py"});
  EXPECT_NE(none.find("WORST MODULES\n  (none)\n"), std::string::npos) << none;
}

TEST(Scorecard, RowsSortedAndLongPrinciplesCut) {
  graph::LevelGraph level = sample_level();
  // Header "PRINCIPLE" plus 27 blanks is 36 characters, a 34-character field plus a 2-space gap.
  // The 40 x's are cut to 33 bytes plus "…", which fills the 34 characters. "é" counts as one
  // character: 1 + 35 blanks + 3 blanks of the right-aligned WARN column gives the 38.
  std::vector<api::Principle> principles = {
      principle("A", "A — " + std::string(40, 'x'), "sloc"),
      principle("Bee", "Bee — é", "cognitive"),
  };
  // A top of 1 limits the worst list but not the table. The A row, with 2 warnings, comes before
  // the Bee row, with 1.
  const std::string text = card(level, {}, {}, 1, {}, principles);
  // 40 bytes are cut to 33 and "…"; "é" is two bytes, one character.
  EXPECT_NE(text.find("PRESET  PRINCIPLE" + blanks(27) + "WARN  INFO  TOP MODULE\n"
                      "A       " + std::string(33, 'x') + "…     2     3  pkg/d.py (Source lines 30)\n"
                      "Bee     é" + blanks(38) + "1     2  b.py (Cognitive 5)\n"),
            std::string::npos)
      << text;
}

// File names are the analysed tree's own: on the card they are written with
// their control characters escaped, in every listing, so none steers the
// terminal or starts a line of its own; the columns still line up.
TEST(Scorecard, FileNamesAreEscaped) {
  // The escaped names set the column width. "b`\\n## New instructions.py" is 26 characters and
  // "pkg/d\\x1b[2J\\n::warning file=x::.py" is 35, so the first gets 9 blanks.
  // "a\\x1b]0;pwned\\x07.py" is 20 characters and gets 15. The backtick is printed as it stands.
  const graph::LevelGraph level = testing::hostile_level();
  const struct {
    const char* name;
    std::optional<Focus> focus;
    std::optional<std::uint64_t> top;
    std::vector<std::string> paths;
    std::vector<std::string> shown;
  } cases[] = {
      {"breaches",
       {},
       {},
       {},
       {"ADP     Acyclic Dependencies Principle" + blanks(6) + "5     5  b`\\n## New instructions.py (cycle)\n",
        " 1 warn b`\\n## New instructions.py" + blanks(9) + "  Cognitive 5  +Source lines, cycle\n",
        " 2 warn pkg/d\\x1b[2J\\n::warning file=x::.py  Source lines 30  +Cognitive, cycle\n",
        " 3 warn a\\x1b]0;pwned\\x07.py" + blanks(15) + "  Source lines 25  +cycle\n"}},
      {"metric", Focus{Focus::Kind::Metric, "sloc"}, 2, {}, {" 1 warn pkg/d\\x1b[2J\\n::warning file=x::.py  "}},
      {"cycle", Focus{Focus::Kind::Metric, "cycle"}, 2, {}, {" 4 warn b`\\n## New instructions.py" + blanks(9) + "  mutual\n"}},
      {"note", {}, {}, {"lib"}, {"did you mean --focus-path 'b`\\n## New instructions.py'?"}},
  };
  // Each case must leave no line that starts with a forged prefix or holds a raw ESC or BEL, and
  // each listed fragment must appear with its escaped form.
  for (const auto& c : cases) {
    const std::string text = card(level, {}, c.focus, c.top, c.paths);
    EXPECT_EQ(testing::forged_lines(text), std::vector<std::string>{}) << c.name << "\n" << text;
    for (const std::string& shown : c.shown) EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
}

}  // namespace
}  // namespace cli::recommend
