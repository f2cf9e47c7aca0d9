// What the baseline judged and today's run lacks: which files and
// languages are compared, and which of them fail the gate by what the tree
// holds.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check/gate.hpp"
#include "cli/check/left_out.hpp"
#include "cli/check/tests/check_testing.hpp"

namespace {

using cli::check::HeldFiles;
using cli::check::LeftOut;
using cli::check::Unjudged;
using cli::check::UnjudgedFile;

// A snapshot whose languages hold the given files ("{target}/…" ids and
// others) on their "files" levels.
graph::Snapshot holding(const std::map<std::string, std::vector<std::string>>& languages) {
  // The target is set so the ids written with "{target}/" resolve against a folder. Ids such as
  // "ext:os" or "{registry}/…" stay on the files level but are outside that folder.
  graph::Snapshot snapshot;
  snapshot.target = "/repo";
  // Each language gets exactly one "files" level holding one file node per id. Because the input
  // is a map, each language appears once, and the snapshot's languages come out in key order.
  for (const auto& [lang, ids] : languages) {
    graph::LevelGraph files;
    for (const std::string& id : ids) files.nodes.push_back(check_testing::file_node(id));
    snapshot.languages.emplace(lang, check_testing::language_with(std::move(files)));
  }
  return snapshot;
}

// A tree that holds the files named, of which those of a language are
// named too, and tells a file's reason by its language.
class FakeTree final : public cli::check::TreeLook {
 public:
  // `held` lists the exact paths the tree still holds. `of` gives, per language, how many of its
  // files the tree holds and one example path.
  FakeTree(std::set<std::string> held, std::map<std::string, HeldFiles> of)
      : held_(std::move(held)), of_(std::move(of)) {}
  // A path counts as held only on an exact string match. "src/x.js" is not held just because
  // "lib/x.js" is.
  bool holds(std::string_view path) override { return held_.contains(std::string(path)); }
  // Every path asked about is recorded in call order, so a test can check which files and
  // languages reached the reason lookup and which were dropped before it.
  std::string why(std::string_view language, std::string_view path) override {
    asked.push_back(std::string(path));
    return "left out by " + std::string(language);
  }
  // A language missing from `of` yields a default HeldFiles. The judge treats that as the tree
  // holding nothing of it.
  HeldFiles files_of(std::string_view language) override {
    const auto found = of_.find(std::string(language));
    return found == of_.end() ? HeldFiles{} : found->second;
  }
  // Filled only by `why`, in the order the judge asks.
  std::vector<std::string> asked;

 private:
  std::set<std::string> held_;
  std::map<std::string, HeldFiles> of_;
};

TEST(LeftOutCompare, NamesBaselineFilesNoLanguageJudgesToday) {
  struct Case {
    const char* name;
    std::map<std::string, std::vector<std::string>> before, now;
    std::vector<UnjudgedFile> files;
    std::vector<std::string> languages;
  };
  // Paths come back without the "{target}/" prefix. x.h moving from c to cpp is no lost file, yet
  // c is still listed because it judges no file today. Baseline z.py, b.py, a.py against today
  // a.py gives b.py then z.py.
  const std::vector<Case> cases = {
      {"the same files", {{"py", {"{target}/a.py", "ext:os"}}}, {{"py", {"{target}/a.py"}}}, {}, {}},
      {"a file gone, sorted by path",
       {{"py", {"{target}/z.py", "{target}/b.py", "{target}/a.py"}}},
       {{"py", {"{target}/a.py"}}},
       {{"py", "b.py"}, {"py", "z.py"}},
       {}},
      {"a file now judged by another language is judged",
       {{"c", {"{target}/x.h"}}},
       {{"cpp", {"{target}/x.h"}}},
       {},
       {"c"}},
      {"a language gone whole",
       {{"js", {"{target}/src/x.js"}}, {"md", {"{target}/src/README.md"}}},
       {{"md", {"{target}/src/README.md"}}},
       {{"js", "src/x.js"}},
       {"js"}},
      {"external nodes and other roots are no files of the folder",
       {{"rust", {"ext:serde", "{registry}/serde/src/lib.rs"}}},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    // The baseline snapshot is passed first and today's second. Swapping them would report files
    // that are new today instead.
    const Unjudged got = cli::check::unjudged(holding(c.before), holding(c.now));
    EXPECT_EQ(got.files, c.files) << c.name;
    EXPECT_EQ(got.languages, c.languages) << c.name;
  }
}

TEST(LeftOutJudge, FailsOnlyWhatTheTreeStillHolds) {
  Unjudged missing;
  // Of the three lost files, the tree holds only ignored.py. deleted.py and src/x.js are dropped
  // without their reason being asked.
  missing.files = {{"py", "deleted.py"}, {"py", "ignored.py"}, {"js", "src/x.js"}};
  missing.languages = {"js", "go"};
  // js moved to lib; go deleted whole.
  FakeTree tree({"ignored.py"}, {{"js", HeldFiles{2, "lib/x.js"}}});
  // Languages are kept only when files_of reports files. js has 2 and stays; go has none and drops
  // out.
  const LeftOut got = cli::check::judge_left_out(missing, tree);
  ASSERT_EQ(got.files.size(), 1u);
  EXPECT_EQ(got.files[0].path, "ignored.py");
  EXPECT_EQ(got.files[0].why, "left out by py");
  ASSERT_EQ(got.languages.size(), 1u);
  EXPECT_EQ(got.languages[0].language, "js");
  EXPECT_EQ(got.languages[0].held.count, 2u);
  EXPECT_EQ(got.languages[0].why, "left out by js");
  // The reason is asked for the file path, then for the language's example path rather than the
  // language's old path.
  EXPECT_EQ(tree.asked, (std::vector<std::string>{"ignored.py", "lib/x.js"}));
  // The failure text names the lost language first, then counts the lost files.
  EXPECT_EQ(cli::check::left_out_failure(got),
            "js judged no file today, though the tree holds files of it; 1 file the baseline judged left out of the "
            "gate");
}

TEST(LeftOutJudge, NothingHeldIsNoLoss) {
  Unjudged missing;
  missing.files = {{"py", "gone.py"}};
  missing.languages = {"py"};
  FakeTree tree({}, {});
  // A tree that holds nothing turns every lost file and language into no failure at all.
  EXPECT_TRUE(cli::check::judge_left_out(missing, tree).empty());
}

TEST(LeftOutLines, NameEachAndCountTheRest) {
  LeftOut left;
  left.languages.push_back({"js", HeldFiles{1, "lib/x.js"}, "outside"});
  // Three files beyond the named limit force the summary line. Starting the numbers at 100 keeps
  // every name the same width.
  for (std::size_t i = 0; i < cli::check::kNamedLeftOut + 3; ++i) {
    left.files.push_back({"py", "f" + std::to_string(100 + i) + ".py", "an ignore file"});
  }
  const std::vector<std::string> lines = cli::check::left_out_lines(left);
  // The expected count is one line for the language, one line per named file, and one closing line
  // counting the rest.
  ASSERT_EQ(lines.size(), 1 + cli::check::kNamedLeftOut + 1);
  EXPECT_EQ(lines.front(),
            "⚠ js: the baseline judged its files, today none, though the tree holds 1 of them (lib/x.js): outside");
  EXPECT_EQ(lines[1], "⚠ f100.py (py): judged by the baseline, left out today: an ignore file");
  EXPECT_EQ(lines.back(), "⚠ and 3 more files the baseline judged, left out today");
  // A line break in a name stays on its line.
  LeftOut odd;
  odd.files.push_back({"py", "a\nb.py", "x"});
  // The newline in the path is not written out raw, so each entry stays on one output line.
  EXPECT_EQ(cli::check::left_out_lines(odd).front().find('\n'), std::string::npos);
}

TEST(LeftOutGate, FailsAndSaysItInHumanAndGithub) {
  graph::Snapshot snapshot = holding({{"py", {"{target}/a.py"}}});
  snapshot.plugins = {"py"};
  cli::check::GateOptions options;
  options.left_out.files.push_back({"py", "src/const.py", "a `.ignore` file in the tree leaves it out"});
  // An empty baseline is still a baseline. That alone is what makes a verdict and the left-out
  // section appear.
  const std::optional<std::vector<graph::Violation>> baseline = std::vector<graph::Violation>{};

  const cli::check::GateOutcome human = cli::check::run_gate(snapshot, {}, {}, baseline, options);
  EXPECT_NE(human.output.find("Baseline verdict: degraded"), std::string::npos) << human.output;
  EXPECT_NE(human.output.find("  ⚠ src/const.py (py): judged by the baseline, left out today: a `.ignore` file"),
            std::string::npos)
      << human.output;
  ASSERT_TRUE(human.failure);
  EXPECT_EQ(*human.failure, "1 file the baseline judged left out of the gate");

  options.format = cli::OutputFormat::github;
  const cli::check::GateOutcome github = cli::check::run_gate(snapshot, {}, {}, baseline, options);
  EXPECT_EQ(github.output,
            "::error file=src/const.py,line=1,title=vorlix baseline.left_out (files)::{target}/src/const.py: judged "
            "by the baseline (py), left out today: a `.ignore` file in the tree leaves it out\n");

  // exit_zero keeps the output but clears the failure, so the gate exits successfully.
  options.exit_zero = true;
  EXPECT_FALSE(cli::check::run_gate(snapshot, {}, {}, baseline, options).failure);
}

TEST(LeftOutGate, NothingLeftOutKeepsTheOutput) {
  const graph::Snapshot snapshot = holding({{"py", {"{target}/a.py"}}});
  const std::optional<std::vector<graph::Violation>> baseline = std::vector<graph::Violation>{};
  cli::check::GateOptions options;
  const cli::check::GateOutcome outcome = cli::check::run_gate(snapshot, {}, {}, baseline, options);
  // With nothing left out and no violations against an empty baseline, the verdict is neutral and
  // no left-out section is written.
  EXPECT_NE(outcome.output.find("Baseline verdict: neutral"), std::string::npos);
  EXPECT_EQ(outcome.output.find("Left out"), std::string::npos);
  EXPECT_FALSE(outcome.failure);
}

}  // namespace
