// `vorlix check` on small projects: the findings as printed, the exit
// statuses, relative mode against a baseline snapshot, a snapshot given as
// the input, and the suggested configuration fed back into the gate.
//
// The golden files hold the exact human and prompt findings of the `gate`
// fixture. To regenerate them on purpose, run with
// VORLIX_REGENERATE_GOLDEN=1 (see CMakeLists.txt) and review the diff.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check/tests/check_testing.hpp"
#include "platform/json/value.hpp"
#include "platform/toml/document.hpp"
#include "tests/support/files.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::kGitFacts;
using e2e::Outcome;
using e2e::read;
using e2e::vorlix;
using e2e::write;

const fs::path kFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/check/fixtures";
const fs::path kGolden = fs::path(VORLIX_SOURCE_DIR) / "tests/check/golden";

class CheckE2e : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(kFixtures / "gate", project_, fs::copy_options::recursive); }

  // `check` on the project from inside it, with more arguments.
  Outcome check(std::vector<std::string> more = {}) { return check_input(project_.string(), std::move(more)); }

  Outcome check_input(const std::string& input, std::vector<std::string> more) {
    return check_from(project_, input, std::move(more));
  }

  // `check` on `input`, run from `cwd`, with more arguments.
  static Outcome check_from(const fs::path& cwd, const std::string& input, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"check", input};
    args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
    args.insert(args.end(), more.begin(), more.end());
    return vorlix(cwd, args);
  }

  // One `--focus-path` spelling: `check input --focus-path path` from `cwd`
  // gates the violations at `kept`, without a warning, or is refused as a
  // usage error when `kept` is empty (the value names nothing of the target).
  struct FocusCase {
    fs::path cwd;
    std::string input;
    std::string path;
    std::vector<std::string> kept;
  };
  static void expect_focus_case(const FocusCase& c);


  // The JSON snapshot of `dir`, written by `report` (no page), run from the
  // project so that it sees the same configuration.
  fs::path snapshot_of(const fs::path& dir, const std::string& name) {
    const fs::path out = scratch_ / name;
    std::vector<std::string> args = {"report", dir.string(), "--output.json.path", out.string(),
                                     "--config", "output.html.enabled=false"};
    args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
    const Outcome run = vorlix(project_, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(out)) << run.err;
    return out;
  }

  void expect_golden(const std::string& name, const std::string& actual) { e2e::expect_golden(kGolden, name, actual); }

  e2e::Scratch dir_;
  const fs::path scratch_ = dir_.path();
  const fs::path project_ = scratch_ / "gate";
};

// The violations of a `--output-format json` run as "rule@location".
std::vector<std::string> rule_locations(const std::string& json) {
  std::vector<std::string> out;
  const jsonio::Value value = jsonio::Value::parse(json);
  const jsonio::Value& list = value.is_object() ? value["violations"] : value;
  for (const auto& v : list) out.push_back(v["rule"].get<std::string>() + "@" + v["location"].get<std::string>());
  return out;
}

void CheckE2e::expect_focus_case(const FocusCase& c) {
  const Outcome run = check_from(c.cwd, c.input, {"--output-format", "json", "--focus-path", c.path});
  const std::string line = c.cwd.string() + ": check " + c.input + " --focus-path " + c.path;
  if (c.kept.empty()) {
    EXPECT_EQ(run.status, 2) << line << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with("error: invalid value '" + c.path + "' for '--focus-path <PATH>'\n"))
        << line << "\n" << run.err;
    return;
  }
  EXPECT_EQ(run.status, 1) << line << "\n" << run.err;
  std::vector<std::string> kept = rule_locations(run.out);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, c.kept) << line << "\n" << run.err;
  EXPECT_EQ(run.err.find("⚠"), std::string::npos) << line << "\n" << run.err;
}

bool error_line(const std::string& err, const std::string& message) {
  return err.find("error: " + message + "\n") != std::string::npos;
}

TEST_F(CheckE2e, GoldenHumanAndPromptFindings) {
  const Outcome human = check();
  EXPECT_EQ(human.status, 1) << human.err;
  expect_golden("gate.human.txt", human.out);
  const Outcome prompt = check({"--output-format", "prompt"});
  EXPECT_EQ(prompt.status, 1) << prompt.err;
  expect_golden("gate.prompt.md", prompt.out);
}

TEST_F(CheckE2e, ViolationsRankedWithRuleIdsAndGroups) {
  const Outcome run = check({"--output-format", "json"});
  EXPECT_EQ(run.status, 1);
  const jsonio::Value list = jsonio::Value::parse(run.out);
  ASSERT_EQ(list.size(), 4u) << run.out;
  struct Expected {
    const char* rule;
    const char* group;
    const char* location;
  };
  const Expected expected[] = {
      {"check.broken", "LNT", ""},  // does not compile: weight +infinity, ranked first
      {"cycle.mutual", "CYC", "{target}/pkg/a.py"},
      {"threshold.file.sloc", "SIZ", "{target}/pkg/big.py"},
      {"check.vague_name", "NAM", "{target}/pkg/big.py"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i]["rule"], expected[i].rule);
    EXPECT_EQ(list[i]["group"], expected[i].group);
    EXPECT_EQ(list[i]["location"], expected[i].location);
    EXPECT_EQ(list[i]["language"], "python");
    EXPECT_EQ(list[i]["graph"], "files");
  }
  EXPECT_TRUE(list[0]["weight"].is_null());
  EXPECT_TRUE(list[0]["message"].get<std::string>().starts_with("check `broken`: invalid `when` predicate: "));
  EXPECT_EQ(list[1]["message"], "mutual cycle between {target}/pkg/a.py ↔ {target}/pkg/b.py");
  EXPECT_EQ(list[1]["line"], 1);
  EXPECT_EQ(list[3]["message"], "pkg/big.py has a name that says nothing about its purpose");
  EXPECT_EQ(list[3]["why"], "A module is found by its name.");
  EXPECT_EQ(list[3]["fix"], "Rename big.py after what it does.");

  // Keys in record order, from `language` to `fix`.
  const std::regex key(R"re(\n    "([a-z]+)": )re");
  std::vector<std::string> keys;
  const std::string last = run.out.substr(run.out.rfind("\n  {"));
  for (std::sregex_iterator it(last.begin(), last.end(), key), end; it != end; ++it) keys.push_back((*it)[1]);
  EXPECT_EQ(keys, (std::vector<std::string>{"language", "rule", "group", "graph", "location", "line", "message",
                                            "weight", "why", "fix"}));
}

TEST_F(CheckE2e, ExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;  // the error line, when the gate fails
  };
  const Case cases[] = {
      {{}, 1, "4 violation(s) found"},
      {{"--exit-zero"}, 0, nullptr},
      {{"--top", "1"}, 1, "4 violation(s) found"},
      {{"--top", "0", "--output-format", "github"}, 1, "4 violation(s) found"},
      {{"--focus", "CYC"}, 1, "1 violation(s) found"},
      {{"--focus", "vague_name", "--focus", "sloc"}, 1, "2 violation(s) found"},
      {{"--focus-path", "pkg/a.py"}, 1, "1 violation(s) found"},
      {{"--focus", "cycle.chain"}, 0, nullptr},
      {{"--focus", "CYC", "--exit-zero", "--output-format", "sarif"}, 0, nullptr},
      {{"--cycle-rule", "mutual=off"}, 1, "3 violation(s) found"},
      {{"--threshold", "file.sloc=1K", "--focus", "SIZ"}, 0, nullptr},
  };
  for (const Case& c : cases) {
    const Outcome run = check(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line << run.err;
    if (c.error) EXPECT_TRUE(error_line(run.err, c.error)) << line << run.err;
    else EXPECT_EQ(run.err.find("error:"), std::string::npos) << line << run.err;
  }

  // The same findings print whether or not the gate fails.
  EXPECT_EQ(check({"--exit-zero"}).out, check().out);
  const Outcome top0 = check({"--top", "0"});
  EXPECT_NE(top0.out.find("vorlix check — 4 violation(s) in gate (python plugin)\n"
                          "  showing the 0 worst by severity; run without --top to see all\n"),
            std::string::npos)
      << top0.out;
  EXPECT_EQ(top0.out.find("  issue  "), std::string::npos);

  const Outcome clean = check({"--focus", "cycle.chain"});
  EXPECT_EQ(clean.out, "✓ vorlix check: no violations in gate (python plugin) (focused on rule cycle.chain).\n");
}

// Findings that cannot reach standard output (a full disk under it) fail
// the run with the failure and its cause, whatever the verdict would have
// been and in every format; the count of violations never stands in for it.
TEST_F(CheckE2e, LostFindingsNameTheFailureAndItsCause) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--exit-zero"},
      {"--output-format", "sarif"},
      {"--output-format", "json", "--exit-zero"},
      {"--focus", "cycle.chain"},
  };
  for (const auto& more : cases) {
    const Outcome run =
        e2e::vorlix_after("exec >/dev/full; exec ", project_, e2e::cat(e2e::cat({"check", "."}, kGitFacts), more));
    std::string line;
    for (const auto& a : more) line += a + " ";
    EXPECT_EQ(run.status, 1) << line << run.err;
    EXPECT_TRUE(error_line(run.err, "writing to standard output failed: No space left on device")) << line << run.err;
    EXPECT_EQ(run.err.find("violation(s) found"), std::string::npos) << line << run.err;
    EXPECT_EQ(run.err.find("✓ vorlix check"), std::string::npos) << line << run.err;
  }
}

// A `--focus` value that selects no rule the project knows (a typo in a CI
// job) is a usage error, status 2, before any file is walked: the tree's
// oversized file is never reached, so its warning never shows. Check names
// and groups of the project's own configuration are known values.
TEST_F(CheckE2e, UnknownFocusIsAUsageError) {
  write(project_ / "huge.py", "");
  fs::resize_file(project_ / "huge.py", 20'000'000'000);  // sparse; the walk warns about it
  const std::string snapshot = snapshot_of(project_, "values.json").string();
  struct Case {
    std::string input;
    std::vector<std::string> focus;
    std::string bad;
    std::string tip;  // "" when no similar value is offered
  };
  const Case cases[] = {
      {project_.string(), {"nosuchrule"}, "nosuchrule", ""},
      {project_.string(), {"CYC", "cyc"}, "cyc", "  tip: a similar value exists: 'CYC'\n"},
      {project_.string(), {"vague_nam"}, "vague_nam", "  tip: a similar value exists: 'vague_name'\n"},
      {project_.string(), {""}, "", ""},
      {snapshot, {"threshold.file.slocc"}, "threshold.file.slocc",
       "  tip: a similar value exists: 'threshold.file.sloc'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& value : c.focus) {
      args.push_back("--focus");
      args.push_back(value);
    }
    const Outcome run = check_input(c.input, args);
    EXPECT_EQ(run.status, 2) << c.bad << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.bad;
    EXPECT_TRUE(run.err.starts_with("error: invalid value '" + c.bad + "' for '--focus <RULE|GROUP>'\n")) << run.err;
    EXPECT_NE(run.err.find("\n  groups: CPL, CPX, CYC, LNT, NAM, SIZ\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n  check rules: check.<name>, names: broken, vague_name\n"), std::string::npos)
        << run.err;
    if (!c.tip.empty()) EXPECT_NE(run.err.find("\n\n" + c.tip), std::string::npos) << run.err;
    else EXPECT_EQ(run.err.find("tip:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nUsage: vorlix check [OPTIONS] [INPUT]\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("left out huge.py"), std::string::npos) << run.err;
  }

  // The project's own check and its group select its violation.
  for (const char* known : {"vague_name", "check.vague_name", "NAM"}) {
    const Outcome run = check({"--focus", known});
    EXPECT_EQ(run.status, 1) << known << "\n" << run.err;
    EXPECT_TRUE(error_line(run.err, "1 violation(s) found")) << known << "\n" << run.err;
  }
}

// A `--focus-path` value that names nothing of the analysed tree or
// snapshot would leave the gate nothing to check, so it passed whatever the
// tree held: alone it is a usage error, status 2, naming the value. Beside a
// value that names something (each path of a change, one of them deleted)
// it is left out with a warning naming it, and the rest is gated. A path of
// the tree that holds no violation (an empty folder, a file of no language,
// a module within its limits) still passes; on a snapshot only its modules
// count.
TEST_F(CheckE2e, FocusPathThatNamesNothingIsLeftOutOrRefused) {
  fs::create_directories(project_ / "docs");
  const std::string snapshot = snapshot_of(project_, "values.json").string();
  const std::vector<std::string> strict = {"--threshold", "file.sloc=0", "--output-format", "json"};
  const Outcome unfocused = check(strict);
  EXPECT_EQ(unfocused.status, 1) << unfocused.err;

  struct Case {
    std::string input;
    std::string path;
    int status;
    bool moduleless = false;  // names a place of the tree that holds no module
  };
  const Case cases[] = {
      {project_.string(), "nosuch/dir", 2},
      {project_.string(), "pkg/nosuch.py", 2},
      {project_.string(), (scratch_ / "elsewhere").string(), 2},
      {project_.string(), "../elsewhere", 2},
      {snapshot, "nosuch/dir", 2},
      {snapshot, "docs", 2},
      // A folder or a file of the tree that holds no module: gated as it
      // is, with a warning.
      {project_.string(), "docs", 0, true},
      {project_.string(), "pyproject.toml", 0, true},
      {project_.string(), "pkg/__init__.py", 0},
      {snapshot, "pkg/__init__.py", 0},
      {project_.string(), "pkg/a.py", 1},
      {snapshot, "pkg", 1},
  };
  for (const Case& c : cases) {
    const std::string line = c.input + " --focus-path " + c.path;
    const Outcome alone = check_input(c.input, e2e::cat(strict, {"--focus-path", c.path}));
    if (c.status != 2) {
      EXPECT_EQ(alone.status, c.status) << line << "\n" << alone.err;
      EXPECT_EQ(alone.err.find("error: invalid value"), std::string::npos) << line << "\n" << alone.err;
      EXPECT_EQ(alone.err.find("⚠ --focus-path '" + c.path +
                               "': no analysed module lies under it (its files are of no analysed language, ignored, "
                               "or outside the folders the languages walk); the gate checks nothing there\n") !=
                    std::string::npos,
                c.moduleless)
          << line << "\n" << alone.err;
      if (!c.moduleless) {
        EXPECT_EQ(alone.err.find("⚠ --focus-path"), std::string::npos) << line << "\n" << alone.err;
      }
      continue;
    }
    EXPECT_EQ(alone.status, 2) << line << "\n" << alone.err;
    EXPECT_EQ(alone.out, "") << line;
    EXPECT_TRUE(alone.err.starts_with("error: invalid value '" + c.path + "' for '--focus-path <PATH>'\n"))
        << line << "\n" << alone.err;
    EXPECT_NE(alone.err.find("\n  target: " + project_.string() + "\n"), std::string::npos) << alone.err;
    EXPECT_NE(alone.err.find("\nUsage: vorlix check [OPTIONS] [INPUT]\n"), std::string::npos) << alone.err;

    // Beside "pkg", the same value is left out: the gate judges "pkg".
    const Outcome beside = check_input(c.input, e2e::cat(strict, {"--focus-path", "pkg", "--focus-path", c.path}));
    const Outcome pkg = check_input(c.input, e2e::cat(strict, {"--focus-path", "pkg"}));
    EXPECT_EQ(beside.status, 1) << line << "\n" << beside.err;
    EXPECT_EQ(rule_locations(beside.out), rule_locations(pkg.out)) << line;
    EXPECT_FALSE(rule_locations(pkg.out).empty()) << line;
    const std::string why = c.input == snapshot ? "no module of the snapshot lies there"
                                                : "no file, folder or module of the target lies there";
    EXPECT_NE(beside.err.find("⚠ --focus-path '" + c.path + "': " + why + "; the gate checks the other paths\n"),
              std::string::npos)
        << line << "\n" << beside.err;
    EXPECT_EQ(beside.err.find("error: invalid value"), std::string::npos) << line << "\n" << beside.err;
  }

  // The paths of a change, one of them deleted: the others are gated.
  const Outcome change = check(e2e::cat(strict, {"--focus-path", "pkg/a.py", "--focus-path", "pkg/removed.py",
                                                  "--focus-path", "pkg/gone/", "--focus-path", "./"}));
  EXPECT_EQ(change.status, 1) << change.err;
  std::vector<std::string> kept = rule_locations(change.out);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"cycle.mutual@{target}/pkg/a.py", "threshold.file.sloc@{target}/pkg/a.py"}))
      << change.out;
  EXPECT_NE(change.err.find("'pkg/removed.py': "), std::string::npos) << change.err;
  EXPECT_NE(change.err.find("'pkg/gone/': "), std::string::npos) << change.err;
  // A name is shown with its control characters escaped.
  const Outcome controls = check(e2e::cat(strict, {"--focus-path", "pkg", "--focus-path", "x\x1b[2J\ny"}));
  EXPECT_EQ(controls.status, 1) << controls.err;
  EXPECT_NE(controls.err.find("⚠ --focus-path 'x\\x1b[2J\\ny': "), std::string::npos) << controls.err;
  EXPECT_EQ(controls.err.find('\x1b'), std::string::npos) << controls.err;

  const Outcome typo = check(e2e::cat(strict, {"--focus-path", "pkgg"}));
  EXPECT_EQ(typo.status, 2) << typo.err;
  EXPECT_NE(typo.err.find("\n\n  tip: a similar value exists: 'pkg'\n"), std::string::npos) << typo.err;
  EXPECT_NE(typo.err.find("\n  no file, folder or module of the target lies there: the gate would check nothing\n"),
            std::string::npos)
      << typo.err;
}

// A focus path on a folder of the tree that holds files, none of them
// analysed (JavaScript walks "src/" when there is one), is gated as it is,
// and passes, but is told in every output mode, naming the value; beside a
// path that holds modules it changes nothing of their verdict. The
// scorecard reads it the same way and says that it matched none of the
// language's modules.
TEST_F(CheckE2e, FocusPathUnderWhichNothingIsAnalysedWarns) {
  const fs::path tree = scratch_ / "web";
  write(tree / "package.json", "{\"name\": \"web\"}\n");
  write(tree / "src/a.js", "const b = require(\"./b\");\nmodule.exports = function a(x) {\n  return b(x) + 1;\n};\n");
  write(tree / "src/b.js", "module.exports = function b(x) {\n  return x;\n};\n");
  write(tree / "lib/c.js", "module.exports = 3;\n");
  const std::string warned = "] ⚠ --focus-path 'lib': no analysed module lies under it (its files are of no analysed "
                             "language, ignored, or outside the folders the languages walk); ";
  const auto run = [&](const char* mode, std::vector<std::string> args) {
    return vorlix(tree, e2e::cat(e2e::cat({"--output.mode", mode}, args), kGitFacts));
  };
  for (const char* mode : {"quiet", "summary"}) {
    const Outcome alone = run(mode, {"check", ".", "--threshold", "file.sloc=1", "--focus-path", "lib"});
    EXPECT_EQ(alone.status, 0) << mode << "\n" << alone.err;
    EXPECT_NE(alone.out.find("(focused on path lib)"), std::string::npos) << alone.out;
    EXPECT_NE(alone.err.find(warned + "the gate checks nothing there\n"), std::string::npos) << mode << "\n"
                                                                                              << alone.err;

    const Outcome beside = run(mode, {"check", ".", "--threshold", "file.sloc=1", "--focus-path", "src",
                                      "--focus-path", "lib", "--output-format", "json"});
    EXPECT_EQ(beside.status, 1) << mode << "\n" << beside.err;
    std::vector<std::string> kept = rule_locations(beside.out);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"threshold.file.sloc@{target}/src/a.js",
                                              "threshold.file.sloc@{target}/src/b.js"}))
        << beside.out;
    EXPECT_NE(beside.err.find(warned + "the gate checks nothing there\n"), std::string::npos) << mode << "\n"
                                                                                               << beside.err;

    const Outcome card = run(mode, {"report", ".", "--output.scorecard", "--focus-path", "lib", "--config",
                                    "output.json.enabled=off", "--config", "output.html.enabled=off"});
    EXPECT_EQ(card.status, 0) << mode << "\n" << card.err;
    EXPECT_NE(card.err.find(warned + "it selects no module\n"), std::string::npos) << mode << "\n" << card.err;
    EXPECT_NE(card.out.find("  (no module matched --focus-path — 0 of 2 modules.\n   Reported locations look like "
                            "'src/…'; did you mean --focus-path 'src'?"),
              std::string::npos)
        << card.out;
  }
  // A path that holds an analysed module is not warned of.
  const Outcome src = run("summary", {"check", ".", "--threshold", "file.sloc=100", "--focus-path", "src/a.js"});
  EXPECT_EQ(src.status, 0) << src.err;
  EXPECT_EQ(src.err.find("⚠"), std::string::npos) << src.err;
}

// A focus path that names the target itself scopes to the whole target,
// however it is spelled and from wherever the command runs: it keeps every
// violation that has a place (the check that does not compile has none).
// "./" makes no pattern and keeps all four.
TEST_F(CheckE2e, FocusPathOnTheTargetItselfKeepsEverything) {
  const std::vector<std::string> placed = {"cycle.mutual@{target}/pkg/a.py", "threshold.file.sloc@{target}/pkg/big.py",
                                           "check.vague_name@{target}/pkg/big.py"};
  struct Case {
    fs::path cwd;
    std::string input;
    std::string path;
    std::size_t count;
  };
  const Case cases[] = {
      {project_, ".", ".", 3},
      {project_, ".", "./.", 3},
      {project_, ".", "pkg/..", 3},
      {project_, ".", "../gate", 3},
      {project_, ".", project_.string(), 3},
      {project_, ".", project_.string() + "/./", 3},
      {project_, ".", "..", 3},
      {project_, ".", "./", 4},
      {project_ / "pkg", "..", "..", 3},
      {project_ / "pkg", "..", "../../gate/pkg/..", 3},
      {scratch_, "gate", "gate", 3},
      {scratch_, "gate", ".", 3},
      {scratch_, "gate", "gate/pkg/../", 3},
  };
  for (const Case& c : cases) {
    const Outcome run = check_from(c.cwd, c.input, {"--output-format", "json", "--focus-path", c.path});
    const std::string line = c.cwd.string() + ": check " + c.input + " --focus-path " + c.path;
    EXPECT_EQ(run.status, 1) << line << "\n" << run.err;
    EXPECT_TRUE(error_line(run.err, std::to_string(c.count) + " violation(s) found")) << line << "\n" << run.err;
    std::vector<std::string> found = rule_locations(run.out);
    std::erase(found, "check.broken@");
    EXPECT_EQ(found, placed) << line;
  }
}

TEST_F(CheckE2e, GithubAnnotations) {
  const Outcome run = check({"--output-format", "github"});
  EXPECT_EQ(run.status, 1);
  std::istringstream lines(run.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 4u) << run.out;
  EXPECT_TRUE(got[0].starts_with("::error title=vorlix check.broken (files)::check `broken`: invalid `when` predicate: "))
      << got[0];
  EXPECT_EQ(got[1],
            "::error file=pkg/a.py,line=1,title=vorlix cycle.mutual (files)::{target}/pkg/a.py: mutual cycle between "
            "{target}/pkg/a.py ↔ {target}/pkg/b.py");
  EXPECT_TRUE(got[2].starts_with("::error file=pkg/big.py,line=1,title=vorlix threshold.file.sloc (files)::"
                                 "{target}/pkg/big.py: Source lines "))
      << got[2];
}

TEST_F(CheckE2e, SarifAndCodeQualityAreValid) {
  const Outcome sarif = check({"--output-format", "sarif"});
  EXPECT_EQ(sarif.status, 1);
  const jsonio::Value log = jsonio::Value::parse(sarif.out);
  EXPECT_EQ(log["runs"][0]["results"].size(), 4u);
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), sarif.out);

  const Outcome quality = check({"--output-format", "codequality"});
  EXPECT_EQ(quality.status, 1);
  const jsonio::Value issues = jsonio::Value::parse(quality.out);
  ASSERT_EQ(issues.size(), 4u);
  EXPECT_EQ(issues[1]["location"]["path"], "pkg/a.py");
  EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), quality.out);
}

// Every rule of a SARIF log links to a section of the rule reference the
// repository publishes from docs/plugins/ (`doc_base`): each of the five
// built-in groups, a cycle, limits of the three kinds and a check rule of
// no group of its own among them. A group a project's rule names (the
// fixture's "NAM") has no section: its link opens the reference at its top,
// which says so.
TEST_F(CheckE2e, EveryHelpUriOfASarifLogHasItsSection) {
  const auto defaults = tomlio::parse(read(fs::path(VORLIX_SOURCE_DIR) / "plugins/defaults.toml"));
  ASSERT_TRUE(defaults) << defaults.error().message();
  const std::string base = std::string(*(*defaults)["doc_base"].value<std::string>()) + "/";
  const Outcome sarif = check({"--output-format", "sarif", "--threshold", "file.cyclomatic=1", "--threshold",
                               "file.fan_in=0"});
  ASSERT_EQ(sarif.status, 1) << sarif.err;
  std::map<std::string, std::string> groups;  // group -> the anchor its link names
  const jsonio::Value log = jsonio::Value::parse(sarif.out);
  for (const jsonio::Value& rule : log["runs"][0]["tool"]["driver"]["rules"]) {
    const std::string uri = rule["helpUri"].get<std::string>();
    ASSERT_TRUE(uri.starts_with(base)) << uri;
    const std::size_t hash = uri.find('#');
    ASSERT_NE(hash, std::string::npos) << uri;
    const fs::path file = fs::path(VORLIX_SOURCE_DIR) / "docs/plugins" / uri.substr(base.size(), hash - base.size());
    ASSERT_TRUE(fs::is_regular_file(file)) << uri;
    std::string anchors;
    std::istringstream lines(read(file));
    for (std::string line; std::getline(lines, line);) {
      // "## Group CYC" is anchored "group-cyc" where Markdown is rendered.
      if (!line.starts_with("## ")) continue;
      std::string anchor = line.substr(3);
      std::transform(anchor.begin(), anchor.end(), anchor.begin(),
                     [](char c) { return c == ' ' ? '-' : static_cast<char>(std::tolower(c)); });
      anchors += "#" + anchor + "\n";
    }
    groups[rule["properties"]["group"].get<std::string>()] = uri.substr(hash);
    if (rule["properties"]["group"] == "NAM") {
      EXPECT_EQ(anchors.find(uri.substr(hash) + "\n"), std::string::npos) << uri;
      EXPECT_NE(read(file).find("(`" + uri.substr(hash) + "`)"), std::string::npos) << uri;
      continue;
    }
    EXPECT_NE(anchors.find(uri.substr(hash) + "\n"), std::string::npos) << uri << " has no section in " << file;
  }
  EXPECT_EQ(groups, (std::map<std::string, std::string>{{"CPL", "#group-cpl"},
                                                        {"CPX", "#group-cpx"},
                                                        {"CYC", "#group-cyc"},
                                                        {"LNT", "#group-lnt"},
                                                        {"NAM", "#group-nam"},
                                                        {"SIZ", "#group-siz"}}));
}

// A rule's texts reach the terminal, a prompt and SARIF as plain text: the
// page's line breaks are line breaks there (indented under their row), and
// each language's violation is explained in its own words. The snapshot
// keeps the page's markup for the page.
TEST_F(CheckE2e, WhyLinesAreTheLanguagesOwnAndPlainText) {
  const fs::path tree = scratch_ / "two";
  write(tree / "pyproject.toml", "");
  write(tree / "a.py", "def f(a):\n    with a:\n        assert a\n");
  write(tree / "package.json", "{}");
  write(tree / "b.js", "function g(x) {\n  switch (x) { case 1: return 1; }\n  return 0;\n}\n");
  const std::vector<std::string> limit = {"--threshold", "file.cyclomatic=1"};

  const Outcome human = check_from(tree, ".", limit);
  EXPECT_EQ(human.status, 1) << human.err;
  EXPECT_EQ(human.out.find("<br>"), std::string::npos) << human.out;
  const std::string first = "  why    The number of independent paths through the code: roughly the minimum number "
                            "of test cases that cover every branch.\n         A function starts at 1 and gains 1 per "
                            "decision point: ";
  for (const auto& [where, points] :
       std::vector<std::pair<std::string, std::string>>{{"{target}/a.py", "each `if` and `elif`"},
                                                        {"{target}/b.js", "each `if` (an `else if` too)"}}) {
    const std::size_t block = human.out.find("  where  " + where + "\n");
    ASSERT_NE(block, std::string::npos) << human.out;
    EXPECT_EQ(human.out.find(first + points, block), human.out.find("  why    ", block)) << where << "\n" << human.out;
  }
  EXPECT_NE(human.out.find("`? :`, each `&&` / `||` (not `??`).\n         Summed across every function in the file.\n"
                           "         It counts paths and ignores nesting; for how hard the code is to read, see "
                           "`cognitive`.\n  fix    "),
            std::string::npos)
      << human.out;

  const Outcome prompt = check_from(tree, ".", e2e::cat(limit, {"--output-format", "prompt"}));
  EXPECT_EQ(prompt.out.find("<br>"), std::string::npos) << prompt.out;
  EXPECT_NE(prompt.out.find("cover every branch.\n  A function starts at 1"), std::string::npos) << prompt.out;

  const Outcome sarif = check_from(tree, ".", e2e::cat(limit, {"--output-format", "sarif"}));
  const jsonio::Value rule = jsonio::Value::parse(sarif.out)["runs"][0]["tool"]["driver"]["rules"][0];
  const std::string full = rule["fullDescription"]["text"].get<std::string>();
  EXPECT_NE(full.find("cover every branch.\nA function starts at 1"), std::string::npos) << full;
  EXPECT_EQ(full.find("<br>"), std::string::npos) << full;

  const Outcome fix_prompt =
      vorlix(tree, e2e::cat({"report", ".", "--prompt", "cyclomatic", "--language", "python"}, kGitFacts));
  EXPECT_EQ(fix_prompt.status, 0) << fix_prompt.err;
  EXPECT_NE(fix_prompt.out.find("cover every branch.\nA function starts at 1 and gains 1 per decision point: each "
                                "`if` and `elif`"),
            std::string::npos)
      << fix_prompt.out;
  EXPECT_EQ(fix_prompt.out.find("<br>"), std::string::npos) << fix_prompt.out;

  const Outcome snapshot = vorlix(tree, e2e::cat({"report", ".", "--output.json.path", "-", "--output.html.path",
                                             (scratch_ / "two.html").string()},
                                            kGitFacts));
  const jsonio::Value spec =
      jsonio::Value::parse(snapshot.out)["languages"]["python"]["graphs"]["files"]["node_attributes"]["cyclomatic"];
  EXPECT_NE(spec["description"].get<std::string>().find("cover every branch.<br>A function starts at 1"),
            std::string::npos);
}

// `report` given a gate option of `check` says whose it is and what sets
// the same limit for `report`; and that does.
TEST_F(CheckE2e, ReportTellsHowToSetALimitOfCheck) {
  const Outcome typed = vorlix(project_, {"report", ".", "--threshold", "file.loc=5"});
  EXPECT_EQ(typed.status, 2);
  EXPECT_TRUE(typed.err.starts_with("error: unexpected argument '--threshold' found\n\n  tip: '--threshold' is an "
                                    "option of 'check'; for 'report', '--config "
                                    "plugins.base.rules.thresholds.file.loc=5' sets it\n"))
      << typed.err;
  EXPECT_FALSE(fs::exists(project_ / ".vorlix"));

  const Outcome advised =
      vorlix(project_, e2e::cat({"report", ".", "--config", "plugins.base.rules.thresholds.file.loc=5", "--config",
                                 "output.html.enabled=false", "--output.json.path", (scratch_ / "s.json").string(),
                                 "--output.sarif.path", "-"},
                                kGitFacts));
  ASSERT_EQ(advised.status, 0) << advised.err;
  const jsonio::Value log = jsonio::Value::parse(advised.out);
  std::set<std::string> rules;
  for (const auto& result : log["runs"][0]["results"]) {
    rules.insert(result["ruleId"].get<std::string>());
  }
  EXPECT_TRUE(rules.contains("threshold.file.loc")) << advised.out;
}

// `report` writes the same findings as SARIF and Code Quality files, in the
// order they were found (the gate ranks them).
TEST_F(CheckE2e, ReportWritesSarifAndCodeQuality) {
  std::vector<std::string> args = {"report", project_.string(), "--config", "output.html.enabled=false",
                                   "--output.json.path", (scratch_ / "s.json").string(),
                                   "--output.sarif.path", (scratch_ / "out.sarif").string(),
                                   "--output.codequality.path", (scratch_ / "cq.json").string()};
  args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
  const Outcome run = vorlix(project_, args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("] sarif-report=" + (scratch_ / "out.sarif").string() + "\n"), std::string::npos) << run.err;

  const std::string sarif = read(scratch_ / "out.sarif");
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), sarif);
  const jsonio::Value log = jsonio::Value::parse(sarif);
  std::vector<std::string> rules;
  for (const auto& result : log["runs"][0]["results"]) {
    rules.push_back(result["ruleId"].get<std::string>());
  }
  EXPECT_EQ(rules, (std::vector<std::string>{"cycle.mutual", "check.broken", "threshold.file.sloc",
                                             "check.vague_name"}));

  const std::string quality = read(scratch_ / "cq.json");
  EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), quality);
  EXPECT_EQ(jsonio::Value::parse(quality).size(), 4u);
  EXPECT_TRUE(quality.ends_with("]\n"));
}

TEST_F(CheckE2e, BaselineOfTheSameTreeFailsNothing) {
  const fs::path same = snapshot_of(project_, "same.json");
  const Outcome run = check({"--baseline", same.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Nothing is new, and the tree's four violations are still there.
  EXPECT_EQ(run.out,
            "✓ vorlix check: no new violations in gate (python plugin); the baseline holds 4 violation(s).\n"
            "\nBaseline verdict: neutral\n");

  const Outcome json = check({"--baseline", same.string(), "--output-format", "json"});
  EXPECT_EQ(json.out, "{\n  \"verdict\": \"neutral\",\n  \"violations\": []\n}\n");
}

TEST_F(CheckE2e, BaselineWithoutTheCycleFindsOneNewViolation) {
  // The baseline: the same project before pkg/b.py imported pkg/a.py.
  const fs::path before = scratch_ / "before" / "gate";
  fs::create_directories(before.parent_path());
  fs::copy(project_, before, fs::copy_options::recursive);
  write(before / "pkg" / "b.py", "def second():\n    return 2\n");
  const fs::path baseline = snapshot_of(before, "before.json");

  const Outcome run = check({"--baseline", baseline.string(), "--output-format", "json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(error_line(run.err, "1 new violation(s) vs baseline")) << run.err;
  EXPECT_EQ(rule_locations(run.out), std::vector<std::string>{"cycle.mutual@{target}/pkg/a.py"});
  const jsonio::Value document = jsonio::Value::parse(run.out);
  EXPECT_EQ(document["verdict"], "degraded");
  // With a baseline the keys come sorted.
  EXPECT_LT(run.out.find("\"graph\""), run.out.find("\"language\""));

  const Outcome human = check({"--baseline", baseline.string()});
  EXPECT_TRUE(human.out.starts_with("vorlix check — 1 violation(s) in gate (python plugin)\n")) << human.out;
  EXPECT_TRUE(human.out.ends_with("\nSummary (total): CYC×1\n\nBaseline verdict: degraded\n")) << human.out;
}

TEST_F(CheckE2e, UnreadableBaselinePrintsNothing) {
  const Outcome missing = check({"--baseline", (scratch_ / "missing.json").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("error: reading snapshot " + (scratch_ / "missing.json").string()), std::string::npos)
      << missing.err;

  write(scratch_ / "bad.json", "{\"schema_version\": \"4.0\"}");
  const Outcome old = check({"--baseline", (scratch_ / "bad.json").string(), "--output-format", "json"});
  EXPECT_EQ(old.status, 1);
  EXPECT_EQ(old.out, "");
  EXPECT_NE(old.err.find("has schema_version 4.0"), std::string::npos) << old.err;
}

TEST_F(CheckE2e, BaselineJudgedByTodaysRules) {
  // The baseline has the cycle; with the mutual rule switched off today,
  // neither side reports it, so the fix is not counted either.
  const fs::path same = snapshot_of(project_, "same.json");
  const Outcome run = check({"--baseline", same.string(), "--cycle-rule", "mutual=off"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("\nBaseline verdict: neutral\n")) << run.out;
}

TEST_F(CheckE2e, SnapshotInputGivesTheSameViolations) {
  const fs::path snapshot = snapshot_of(project_, "now.json");
  const Outcome from_tree = check({"--output-format", "json"});
  const Outcome from_snapshot = check_input(snapshot.string(), {"--output-format", "json"});
  EXPECT_EQ(from_snapshot.status, 1) << from_snapshot.err;
  EXPECT_EQ(from_snapshot.out, from_tree.out);
  EXPECT_TRUE(error_line(from_snapshot.err, "4 violation(s) found")) << from_snapshot.err;
}

// A report page carries its snapshot in a script element (with "</" written
// "<\/"); `check page.HTML` reads it from there, the current side first.
TEST_F(CheckE2e, ReportPageInputGivesTheSameViolations) {
  const std::string json = read(snapshot_of(project_, "now.json"));
  std::string escaped;
  for (std::size_t i = 0; i < json.size(); ++i) {
    escaped += json[i];
    if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') escaped += '\\';
  }
  const auto page = [](const std::string& current, const std::string& baseline) {
    return "<!doctype html><html><head>\n<script type=\"application/json\" id=\"cs-baseline\">" + baseline +
           "</script>\n<script type=\"application/json\" id=\"cs-current\">\n" + current +
           "\n</script>\n</head><body></body></html>\n";
  };
  write(scratch_ / "page.HTML", page(escaped, "null"));
  write(scratch_ / "baseline-only.htm", page("null", escaped));

  const Outcome from_tree = check({"--output-format", "json"});
  for (const char* name : {"page.HTML", "baseline-only.htm"}) {
    const Outcome from_page = check_input((scratch_ / name).string(), {"--output-format", "json"});
    EXPECT_EQ(from_page.status, 1) << name << from_page.err;
    EXPECT_EQ(from_page.out, from_tree.out) << name;
    EXPECT_TRUE(error_line(from_page.err, "4 violation(s) found")) << name << from_page.err;
  }

  write(scratch_ / "empty.html", page("null", " "));
  const Outcome empty = check_input((scratch_ / "empty.html").string(), {});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
  EXPECT_TRUE(error_line(empty.err, "no embedded snapshot found in " + (scratch_ / "empty.html").string()))
      << empty.err;
}

// The threshold metrics of the suggested blocks under [plugins.<table>],
// with their limits.
// A value spelled through a symbolic link names what the link leads to,
// however the input was given: "lnk" -> "gate" as the input and in the
// value, the absolute form, and "$PWD/pkg" from inside the target reached
// through the link. A link out of the target names nothing of it.
TEST_F(CheckE2e, FocusPathSpelledThroughALink) {
  const fs::path lnk = scratch_ / "lnk";
  fs::create_directory_symlink("gate", lnk);
  fs::create_directories(scratch_ / "other/pkg");
  fs::create_directory_symlink("other", scratch_ / "away");
  const std::vector<std::string> in_pkg = {"check.vague_name@{target}/pkg/big.py", "cycle.mutual@{target}/pkg/a.py",
                                           "threshold.file.sloc@{target}/pkg/big.py"};
  const std::vector<std::string> in_big = {"check.vague_name@{target}/pkg/big.py",
                                           "threshold.file.sloc@{target}/pkg/big.py"};
  const FocusCase cases[] = {
      {scratch_, "lnk", "lnk/pkg", in_pkg},
      {scratch_, "lnk", "./lnk/pkg/", in_pkg},
      {scratch_, "lnk", (lnk / "pkg").string(), in_pkg},
      {scratch_, "lnk", "lnk/pkg/big.py", in_big},
      {scratch_, "lnk", "lnk", in_pkg},
      {scratch_, lnk.string(), "lnk/pkg", in_pkg},
      {scratch_, "gate", "lnk/pkg", in_pkg},
      {scratch_, "lnk", "gate/pkg", in_pkg},
      {scratch_, "lnk", "pkg", in_pkg},
      // The current directory reached through the link: the shell's $PWD
      // shows the link, the process's own directory the target.
      {lnk, ".", (lnk / "pkg").string(), in_pkg},
      {lnk, ".", (lnk / "pkg/big.py").string(), in_big},
      {lnk, lnk.string(), (lnk / "pkg").string(), in_pkg},
      {lnk, ".", "pkg", in_pkg},
      {scratch_, "lnk", "away/pkg", {}},
      {scratch_, "lnk", (scratch_ / "away/pkg").string(), {}},
  };
  for (const FocusCase& c : cases) expect_focus_case(c);
}

// A value spelled through a link inside the tree ("alias" -> "pkg") gates
// what the link leads to, however it is spelled: as typed from the current
// directory, with "./", absolute, relative to the target, from inside the
// target. A link out of the tree, or to nothing, names nothing: refused
// alone, left out with a warning beside a value that names something. The
// warning is told in every output mode: a quiet CI job that mistypes one of
// several paths still hears of it.
TEST_F(CheckE2e, FocusPathThroughALinkInsideTheTree) {
  fs::create_directory_symlink("pkg", project_ / "alias");
  fs::create_directories(scratch_ / "elsewhere/pkg");
  write(scratch_ / "elsewhere/pkg/c.py", "x = 1\n");
  fs::create_directory_symlink("../elsewhere", project_ / "out");
  fs::create_symlink("nosuch", project_ / "dangling");
  const std::vector<std::string> in_pkg = {"check.vague_name@{target}/pkg/big.py", "cycle.mutual@{target}/pkg/a.py",
                                           "threshold.file.sloc@{target}/pkg/big.py"};
  const std::vector<std::string> in_big = {"check.vague_name@{target}/pkg/big.py",
                                           "threshold.file.sloc@{target}/pkg/big.py"};
  const FocusCase cases[] = {
      {scratch_, "gate", "gate/alias", in_pkg},
      {scratch_, "gate", "./gate/alias/", in_pkg},
      {scratch_, "gate", (project_ / "alias").string(), in_pkg},
      {scratch_, "gate", "alias", in_pkg},
      {scratch_, "gate", "gate/alias/big.py", in_big},
      {scratch_, project_.string(), "gate/alias", in_pkg},
      {project_, ".", "alias", in_pkg},
      {project_, ".", "./alias", in_pkg},
      {project_ / "pkg", "..", "../alias/big.py", in_big},
      {scratch_, "gate", "gate/out", {}},
      {scratch_, "gate", "gate/out/pkg/c.py", {}},
      {scratch_, "gate", "gate/dangling", {}},
      {project_, ".", "out", {}},
  };
  for (const FocusCase& c : cases) expect_focus_case(c);

  // Beside a value that names something, in either output mode.
  const std::string why = "no file, folder or module of the target lies there; the gate checks the other paths\n";
  for (const char* mode : {"quiet", "summary"}) {
    for (const char* unnamed : {"gate/pkgg", "gate/out", "gate/dangling"}) {
      const Outcome run = vorlix(scratch_, e2e::cat({"--output.mode", mode, "check", "gate", "--output-format", "json",
                                                     "--focus-path", "gate/alias", "--focus-path", unnamed},
                                                    kGitFacts));
      const std::string line = std::string(mode) + " " + unnamed;
      EXPECT_EQ(run.status, 1) << line << "\n" << run.err;
      std::vector<std::string> kept = rule_locations(run.out);
      std::sort(kept.begin(), kept.end());
      EXPECT_EQ(kept, in_pkg) << line;
      EXPECT_NE(run.err.find("] ⚠ --focus-path '" + std::string(unnamed) + "': " + why), std::string::npos)
          << line << "\n" << run.err;
      EXPECT_TRUE(error_line(run.err, "3 violation(s) found")) << line << "\n" << run.err;
    }
  }
}

// `report`'s fix prompt and scorecard read `--focus-path` as `check` does:
// the same spellings through a link inside the tree select what it leads
// to, and a value that names nothing is told, in every output mode, while
// the scorecard still says it matched nothing.
TEST_F(CheckE2e, ReportFocusPathReadsValuesAsCheckDoes) {
  fs::create_directory_symlink("pkg", project_ / "alias");
  fs::create_directory_symlink("..", project_ / "up");
  write(project_ / "lib/c.py", "def c(x):\n    return x + 1\n");
  const std::vector<std::string> quiet_files = {"--config", "output.json.enabled=off", "--config",
                                                "output.html.enabled=off"};
  const auto report = [&](const fs::path& cwd, const std::string& input, std::vector<std::string> more,
                          const char* mode = "summary") {
    std::vector<std::string> args = {"--output.mode", mode, "report", input};
    args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
    return vorlix(cwd, e2e::cat(e2e::cat(args, quiet_files), more));
  };
  struct Spelling {
    fs::path cwd;
    std::string input;
    std::string path;
  };
  const Spelling spellings[] = {
      {scratch_, "gate", "gate/alias"},
      {scratch_, "gate", "./gate/alias/"},
      {scratch_, "gate", (project_ / "alias").string()},
      {scratch_, "gate", "alias"},
      {project_, ".", "alias"},
  };
  for (const Spelling& s : spellings) {
    const std::string line = s.cwd.string() + ": report " + s.input + " --focus-path " + s.path;
    const Outcome prompt = report(s.cwd, s.input, {"--prompt", "sloc", "--top", "10", "--focus-path", s.path});
    EXPECT_EQ(prompt.status, 0) << line << "\n" << prompt.err;
    EXPECT_NE(prompt.out.find("`pkg/big.py`"), std::string::npos) << line << "\n" << prompt.out;
    EXPECT_EQ(prompt.out.find("`lib/c.py`"), std::string::npos) << line << "\n" << prompt.out;
    EXPECT_EQ(prompt.err.find("⚠"), std::string::npos) << line << "\n" << prompt.err;
    const Outcome card =
        report(s.cwd, s.input, {"--output.scorecard", "--focus", "sloc", "--top", "10", "--focus-path", s.path});
    EXPECT_EQ(card.status, 0) << line << "\n" << card.err;
    EXPECT_NE(card.out.find(" pkg/big.py "), std::string::npos) << line << "\n" << card.out;
    EXPECT_EQ(card.out.find(" lib/c.py "), std::string::npos) << line << "\n" << card.out;
  }

  // Values that name nothing: a typo, a link out of the tree. Told in quiet
  // mode too; alone, the scorecard says that nothing matched.
  const std::string why = "no file, folder or module of the target lies there; it selects no module\n";
  for (const char* mode : {"quiet", "summary"}) {
    for (const char* unnamed : {"gate/pkgg", "gate/up"}) {
      const std::string line = std::string(mode) + " " + unnamed;
      const Outcome prompt = report(scratch_, "gate",
                                    {"--prompt", "sloc", "--top", "10", "--focus-path", "gate/alias", "--focus-path",
                                     unnamed},
                                    mode);
      EXPECT_EQ(prompt.status, 0) << line << "\n" << prompt.err;
      EXPECT_NE(prompt.out.find("`pkg/big.py`"), std::string::npos) << line << "\n" << prompt.out;
      EXPECT_NE(prompt.err.find("] ⚠ --focus-path '" + std::string(unnamed) + "': " + why), std::string::npos)
          << line << "\n" << prompt.err;
      const Outcome card =
          report(scratch_, "gate", {"--output.scorecard", "--focus", "sloc", "--focus-path", unnamed}, mode);
      EXPECT_EQ(card.status, 0) << line << "\n" << card.err;
      EXPECT_NE(card.out.find("(no module matched --focus-path — 0 of "), std::string::npos) << line << "\n"
                                                                                             << card.out;
      EXPECT_NE(card.err.find("] ⚠ --focus-path '" + std::string(unnamed) + "': " + why), std::string::npos)
          << line << "\n" << card.err;
    }
  }
}

std::map<std::string, double> suggested_limits(const toml::table& blocks, std::string_view table = "base") {
  std::map<std::string, double> limits;
  const auto* file = blocks["plugins"][table]["rules"]["thresholds"]["file"].as_table();
  if (file == nullptr) return limits;
  for (const auto& [key, value] : *file) limits[std::string(key.str())] = value.value<double>().value_or(NAN);
  return limits;
}

TEST_F(CheckE2e, SuggestedConfigurationPassesTheUnchangedTree) {
  const Outcome run = check({"--suggest-config", "--exit-zero"});
  EXPECT_EQ(run.status, 0);
  const std::size_t at = run.out.find("# cycles");
  ASSERT_NE(at, std::string::npos) << run.out;
  // The head says what a new vorlix.toml needs besides the blocks.
  const std::string head =
      "\n\nCurrent config — copy the blocks below into vorlix.toml:\n"
      "# a new vorlix.toml also needs the line: version = \"5.0\"\n\n# cycles";
  EXPECT_NE(run.out.find(head), std::string::npos) << run.out;
  const std::string version_line = "version = \"5.0\"\n";
  const std::string blocks = run.out.substr(at);
  EXPECT_NE(blocks.find("[plugins.base.rules.cycles]\nmutual      = 1\nchain       = 0\n"), std::string::npos)
      << blocks;
  auto parsed = tomlio::parse(blocks);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message() << "\n" << blocks;
  const std::map<std::string, double> limits = suggested_limits(*parsed);
  EXPECT_EQ(limits.count("sloc"), 1u) << blocks;

  // The gate with only those blocks (the project's own file is not read
  // when --config names a file): refused without the line the head names,
  // passed with it.
  const fs::path config = scratch_ / "suggested.toml";
  write(config, blocks);
  const Outcome unversioned = check({"--config", config.string(), "--output-format", "json"});
  EXPECT_EQ(unversioned.status, 1) << unversioned.err;
  EXPECT_NE(unversioned.err.find("is missing the required `version`"), std::string::npos) << unversioned.err;
  write(config, version_line + blocks);
  const Outcome gated = check({"--config", config.string(), "--output-format", "json"});

  // Every limit is rounded up, so no file breaches one.
  const jsonio::Value snapshot = jsonio::Value::parse(read(snapshot_of(project_, "values.json")));
  std::set<std::string> expected;
  for (const auto& node : snapshot["languages"]["python"]["graphs"]["files"]["nodes"]) {
    if (node["kind"] == "external") continue;
    for (const auto& [metric, limit] : limits) {
      if (!node.contains(metric) || !node[metric].is_number()) continue;
      if (node[metric].get<double>() > limit) expected.insert("threshold.file." + metric + "@" + node["id"].get<std::string>());
    }
  }
  const auto got_list = rule_locations(gated.out);
  const std::set<std::string> got(got_list.begin(), got_list.end());
  EXPECT_EQ(got, expected) << gated.out;
  EXPECT_TRUE(expected.empty()) << gated.out;
  EXPECT_EQ(gated.status, 0) << gated.err;
}

// A project's Markdown is a language of its own: with several languages
// each gets its own blocks, so a long README sets no limit for the Python
// files, and Python's limits none for the README.
TEST_F(CheckE2e, SuggestedLimitsComeFromEachLanguage) {
  std::string readme = "# Notes\n";
  for (int i = 0; i < 1869; ++i) readme += "line " + std::to_string(i) + "\n";
  write(project_ / "README.md", readme);
  const Outcome run = check({"--plugins", "python,md", "--suggest-config", "--exit-zero"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::size_t at = run.out.find("# cycles");
  ASSERT_NE(at, std::string::npos) << run.out;
  auto parsed = tomlio::parse(run.out.substr(at));
  ASSERT_TRUE(parsed.ok()) << run.out;
  EXPECT_FALSE(parsed->contains("base")) << run.out;
  // (The tune lines above the blocks name [plugins.base] tables.)
  EXPECT_EQ(run.out.find("[plugins.base.", run.out.find("Current config —")), std::string::npos) << run.out;
  const std::map<std::string, double> limits = suggested_limits(*parsed, "python");

  double most_loc = 0;
  const jsonio::Value snapshot = jsonio::Value::parse(read(snapshot_of(project_, "values.json")));
  for (const auto& node : snapshot["languages"]["python"]["graphs"]["files"]["nodes"]) {
    if (node.contains("loc")) most_loc = std::max(most_loc, node["loc"].get<double>());
  }
  ASSERT_TRUE(limits.contains("loc")) << run.out;
  EXPECT_EQ(limits.at("loc"), most_loc) << run.out;
  EXPECT_LT(limits.at("loc"), 1870) << run.out;
  const std::map<std::string, double> md_limits = suggested_limits(*parsed, "md");
  ASSERT_TRUE(md_limits.contains("loc")) << run.out;
  EXPECT_EQ(md_limits.at("loc"), 1870) << run.out;
  EXPECT_FALSE(md_limits.contains("sloc")) << run.out;
}

// A snapshot given as the input may name its languages anything: an id
// that is no bare TOML key is quoted in the blocks' headers, which stay TOML.
TEST_F(CheckE2e, SuggestedBlocksQuoteALanguageIdOfASnapshot) {
  jsonio::Value snapshot = jsonio::Value::parse(read(snapshot_of(project_, "values.json")));
  snapshot["languages"]["my lang\""] = snapshot["languages"]["python"];
  snapshot["plugins"].push_back("my lang\"");
  const fs::path input = scratch_ / "renamed.json";
  write(input, snapshot.dump());
  const Outcome run = check_input(input.string(), {"--suggest-config", "--exit-zero"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::size_t at = run.out.find("# cycles");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n[plugins.\"my lang\\\"\".rules.cycles]\n"), std::string::npos) << run.out;
  auto parsed = tomlio::parse(run.out.substr(at));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message() << "\n" << run.out;
  EXPECT_EQ(suggested_limits(*parsed, "my lang\""), suggested_limits(*parsed, "python")) << run.out;
  EXPECT_FALSE(suggested_limits(*parsed, "python").empty()) << run.out;
}

// One change that worsens a tree, and the violations it must give: each of
// the language, each rule beginning with the prefix.
struct Worsening {
  const char* language;
  const char* rule;
  std::map<std::string, std::string> files;  // relative path → new text
};

// Trees of two languages, each file written by the test.
struct MixedTree {
  const char* name;
  std::map<std::string, std::string> files;  // relative path → text
  std::string config;                         // vorlix.toml after `version`; "" for none
  std::vector<std::string> cycles;            // cycle blocks the suggestion must hold
  std::vector<Worsening> worse;
};

// Text of `lines` numbered lines, each starting with `prefix`.
std::string numbered_lines(const std::string& prefix, int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) out += prefix + std::to_string(i) + "\n";
  return out;
}

// A Go file of package `pkg` that imports `imports` (module example.com/shop)
// and computes a little, so that its Halstead values have fractions.
std::string go_file(const std::string& pkg, const std::string& imports, int functions) {
  std::string out = "package " + pkg + "\n\nimport \"example.com/shop/" + imports + "\"\n\n";
  for (int i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    out += "func F" + n + "(x int) int {\n\tif x > " + n + " {\n\t\treturn x * " + n + " + " + imports +
           ".F0(x)\n\t}\n\treturn x - 1\n}\n\n";
  }
  return out;
}

std::string cycle_block(const std::string& lang, const std::string& mutual, const std::string& chain) {
  return "[plugins." + lang + ".rules.cycles]\nmutual      = " + mutual + "\nchain       = " + chain + "\n";
}

// The suggested blocks of a mixed tree, pasted back as its vorlix.toml: the
// gate passes the unchanged tree; one more cycle or a worse file in any
// language whose gate is on fails it, for that language only.
TEST_F(CheckE2e, SuggestedBlocksGateEveryLanguageOfAMixedTree) {
  const auto md_link = [](const std::string& title, const std::string& to) {
    return "# " + title + "\n\nSee [the other](" + to + ").\n";
  };
  const std::map<std::string, std::string> go_tree = {
      {"go.mod", "module example.com/shop\n\ngo 1.21\n"},
      {"a/a.go", go_file("a", "b", 6)},
      {"b/b.go", go_file("b", "a", 2)},
      {"README.md", "# Shop\n\n" + numbered_lines("Shop notes ", 40) + "[guide](docs/x.md)\n"},
      {"docs/x.md", md_link("X", "y.md")},
      {"docs/y.md", md_link("Y", "x.md")}};
  const std::map<std::string, std::string> python_tree = {
      {"pyproject.toml", "[project]\nname = \"mixed\"\nversion = \"0.1.0\"\n"},
      {"pkg/__init__.py", ""},
      {"pkg/a.py", "from pkg import b\n\n\ndef first(x):\n    return b.second(x) * 1.5 + x / 3\n"},
      {"pkg/b.py", "import pkg.a\n\n\ndef second(x):\n    if x > 2:\n        return pkg.a.first(x - 1)\n    return x\n"},
      {"README.md", "# Mixed\n\n" + numbered_lines("Notes ", 300)},
      {"docs/x.md", md_link("X", "y.md")},
      {"docs/y.md", md_link("Y", "x.md")}};
  const std::map<std::string, std::string> ts_tree = {
      {"tsconfig.json", "{}\n"},
      {"src/a.ts", "import { second } from './b';\n\nexport function first(x: number): number {\n"
                   "  return x > 1 ? second(x - 1) * 2.5 : x;\n}\n"},
      {"src/b.ts", "import { first } from './a';\n\nexport function second(x: number): number {\n"
                   "  return first(x) / 3;\n}\n"},
      {"README.md", "# Big\n\n" + numbered_lines("Readme line ", 2000)}};

  const std::string more_lines = numbered_lines("More text ", 60);
  const Worsening go_cycle = {"go", "cycle.mutual", {{"c/c.go", go_file("c", "d", 1)}, {"d/d.go", go_file("d", "c", 1)}}};
  const Worsening go_file_worse = {"go", "threshold.file.", {{"a/a.go", go_file("a", "b", 9)}}};
  const Worsening md_file_worse = {"md", "threshold.file.", {{"README.md", "# Readme\n\n" + numbered_lines("Long ", 2100)}}};
  const MixedTree trees[] = {
      {"Go with Markdown off by default",
       go_tree,
       "",
       {cycle_block("go", "1", "0") + "\n# thresholds", cycle_block("md", "false", "false") + "\n# thresholds"},
       {go_cycle, go_file_worse, md_file_worse}},
      {"Go with Markdown gated",
       go_tree,
       "[plugins.md.rules.cycles]\nmutual = true\nchain = true\n",
       {cycle_block("go", "1", "0") + "\n# thresholds", cycle_block("md", "1", "0") + "\n# thresholds"},
       {go_cycle, go_file_worse, md_file_worse,
        {"md", "cycle.mutual", {{"docs/p.md", md_link("P", "q.md")}, {"docs/q.md", md_link("Q", "p.md")}}}}},
      {"Python with Markdown",
       python_tree,
       "",
       {cycle_block("md", "false", "false"), cycle_block("python", "1", "0")},
       {{"python", "cycle.mutual",
         {{"pkg/c.py", "import pkg.d\n\n\ndef third(x):\n    return pkg.d.fourth(x)\n"},
          {"pkg/d.py", "import pkg.c\n\n\ndef fourth(x):\n    return pkg.c.third(x)\n"}}},
        {"python", "threshold.file.",
         {{"pkg/b.py", python_tree.at("pkg/b.py") + "\n\ndef fifth(x):\n    return [x * y / 7 for y in range(x)]\n"}}},
        md_file_worse}},
      {"TypeScript with a 2,000-line README",
       ts_tree,
       "",
       {cycle_block("md", "false", "false"), cycle_block("ts", "1", "0")},
       {{"ts", "cycle.mutual",
         {{"src/c.ts", "import { d } from './d';\nexport const c = d + 1;\n"},
          {"src/d.ts", "import { c } from './c';\nexport const d = c + 2;\n"}}},
        {"ts", "threshold.file.",
         {{"src/a.ts", ts_tree.at("src/a.ts") + "export function third(y: number): number {\n"
                                                "  return y * 3.5 - first(y) / 2;\n}\n"}}},
        md_file_worse}},
  };

  for (const MixedTree& tree : trees) {
    SCOPED_TRACE(tree.name);
    e2e::Scratch scratch;
    const fs::path dir = scratch.path();
    for (const auto& [path, text] : tree.files) write(dir / path, text);
    if (!tree.config.empty()) write(dir / "vorlix.toml", "version = \"5.0\"\n" + tree.config);
    const auto gate = [&dir](const std::vector<std::string>& more) { return check_from(dir, dir.string(), more); };

    const Outcome suggested = gate({"--suggest-config", "--exit-zero"});
    ASSERT_EQ(suggested.status, 0) << suggested.err;
    const std::size_t at = suggested.out.find("# cycles");
    ASSERT_NE(at, std::string::npos) << suggested.out;
    const std::string blocks = suggested.out.substr(at);
    for (const std::string& cycles : tree.cycles) EXPECT_NE(blocks.find(cycles), std::string::npos) << blocks;
    EXPECT_EQ(blocks.find("[plugins.base."), std::string::npos) << blocks;

    write(dir / "vorlix.toml", "version = \"5.0\"\n" + blocks);
    const Outcome today = gate({"--output-format", "json"});
    EXPECT_EQ(today.status, 0) << today.out << today.err << blocks;
    EXPECT_EQ(rule_locations(today.out), std::vector<std::string>{}) << blocks;

    // Each worsening on its own, undone afterwards.
    for (const Worsening& w : tree.worse) {
      for (const auto& [path, text] : w.files) write(dir / path, text);
      const Outcome run = gate({"--output-format", "json"});
      EXPECT_EQ(run.status, 1) << w.language << " " << w.rule << run.err;
      const jsonio::Value list = jsonio::Value::parse(run.out.empty() ? "[]" : run.out);
      EXPECT_GT(list.size(), 0u) << w.language << " " << w.rule;
      for (const auto& v : list) {
        EXPECT_EQ(v["language"], w.language) << run.out;
        EXPECT_TRUE(v["rule"].get<std::string>().starts_with(w.rule)) << run.out;
      }
      for (const auto& [path, text] : w.files) {
        if (tree.files.contains(path)) {
          write(dir / path, tree.files.at(path));
        } else {
          fs::remove(dir / path);
        }
      }
    }
    const Outcome again = gate({});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
  }
}

// `--cycle-rule` and `--threshold` values are typed for the run: they win
// over every language's own tables, as over [plugins.base] and over no
// configuration at all (but not over a value typed for one language). Once the per-language blocks of a mixed tree are
// pasted into vorlix.toml, `--cycle-rule mutual=0` and `--threshold
// file.sloc=1` must still fail a tree those blocks pass; Markdown's cycles,
// off in its own table, are gated too when a value is typed.
TEST_F(CheckE2e, TypedRuleValuesWinOverEveryLanguageTable) {
  const fs::path dir = scratch_ / "mixed";
  fs::create_directories(dir);
  fs::copy(project_ / "pyproject.toml", dir / "pyproject.toml");
  fs::copy(project_ / "pkg", dir / "pkg", fs::copy_options::recursive);
  write(dir / "README.md", "# Mixed\n\nSee [the guide](guide.md).\n");
  write(dir / "guide.md", "# Guide\n\nBack to [the readme](README.md).\n");
  const auto gate = [&dir](const std::vector<std::string>& more) { return check_from(dir, ".", more); };

  const Outcome suggested = gate({"--suggest-config", "--exit-zero"});
  ASSERT_EQ(suggested.status, 0) << suggested.err;
  const std::size_t at = suggested.out.find("# cycles");
  ASSERT_NE(at, std::string::npos) << suggested.out;
  const std::string pasted = "version = \"5.0\"\n" + suggested.out.substr(at);
  ASSERT_NE(pasted.find("[plugins.python.rules.cycles]\nmutual      = 1\n"), std::string::npos) << pasted;
  ASSERT_NE(pasted.find("[plugins.md.rules.cycles]\nmutual      = false\n"), std::string::npos) << pasted;
  ASSERT_NE(pasted.find("[plugins.python.rules.thresholds.file]\nsloc        = "), std::string::npos) << pasted;
  const std::string base = "version = \"5.0\"\n[plugins.base.rules.cycles]\nmutual = 1\n"
                           "[plugins.base.rules.thresholds.file]\nsloc = 20\n";

  // The rules that fail, as "language rule", each once.
  const auto failing = [](const Outcome& run) {
    std::set<std::string> rules;
    for (const auto& v : jsonio::Value::parse(run.out.empty() ? "[]" : run.out)) {
      rules.insert(v["language"].get<std::string>() + " " + v["rule"].get<std::string>());
    }
    return rules;
  };
  using Rules = std::set<std::string>;
  const Rules python_sloc = {"python threshold.file.sloc"};
  const Rules both_mutual = {"md cycle.mutual", "python cycle.mutual"};
  struct Case {
    const char* name;
    std::string config;  // vorlix.toml; "" for none
    std::vector<std::string> args;
    Rules rules;
  };
  const Case cases[] = {
      {"pasted blocks pass today", pasted, {}, {}},
      {"pasted blocks, mutual=0", pasted, {"--cycle-rule", "mutual=0"}, both_mutual},
      {"pasted blocks, sloc=1", pasted, {"--threshold", "file.sloc=1"}, python_sloc},
      {"pasted blocks, chain=on keeps mutual", pasted, {"--cycle-rule", "chain=on"}, {}},
      {"pasted blocks, an inline value for python over a typed one for all", pasted,
       {"--config", "plugins.python.rules.thresholds.file.sloc=1", "--threshold", "file.sloc=1000"}, python_sloc},
      {"[plugins.base] alone", base, {}, python_sloc},
      {"[plugins.base], typed values", base, {"--threshold", "file.sloc=1000", "--cycle-rule", "mutual=0"},
       both_mutual},
      {"no configuration", "", {}, {"python cycle.mutual"}},
      {"no configuration, typed values", "", {"--cycle-rule", "mutual=1", "--threshold", "file.sloc=1"},
       python_sloc},
  };
  for (const Case& c : cases) {
    if (c.config.empty()) {
      fs::remove(dir / "vorlix.toml");
    } else {
      write(dir / "vorlix.toml", c.config);
    }
    const Outcome run = gate(e2e::cat(c.args, {"--output-format", "json"}));
    EXPECT_EQ(run.status, c.rules.empty() ? 0 : 1) << c.name << "\n" << run.err;
    EXPECT_EQ(failing(run), c.rules) << c.name << "\n" << run.out;
  }
}

// On the command line a value typed for one language (`--config
// plugins.<lang>.rules.…`, by name or alias) wins over one typed for every
// language, whatever their order, and both win over vorlix.toml: a Python
// package and two Markdown documents, each pair in a mutual cycle, the
// README 20 lines long, without a configuration and with one that sets
// each language's cycles its own way.
TEST_F(CheckE2e, ATypedValueForOneLanguageWinsOverOneForEvery) {
  const fs::path dir = scratch_ / "monorepo";
  fs::create_directories(dir);
  fs::copy(project_ / "pyproject.toml", dir / "pyproject.toml");
  fs::create_directories(dir / "pkg");
  for (const char* file : {"__init__.py", "a.py", "b.py"}) fs::copy(project_ / "pkg" / file, dir / "pkg" / file);
  write(dir / "README.md", "# Monorepo\n\nSee [the guide](guide.md).\n" + numbered_lines("Notes ", 17));
  write(dir / "guide.md", "# Guide\n\nBack to [the readme](README.md).\n");
  const std::string own_ways = "version = \"5.0\"\n[plugins.md.rules.cycles]\nmutual = true\n"
                               "[plugins.python.rules.cycles]\nmutual = false\n";
  const auto failing = [](const Outcome& run) {
    std::set<std::string> rules;
    for (const auto& v : jsonio::Value::parse(run.out.empty() ? "[]" : run.out)) {
      rules.insert(v["language"].get<std::string>() + " " + v["rule"].get<std::string>());
    }
    return rules;
  };
  using Rules = std::set<std::string>;
  using Args = std::vector<std::string>;
  const Args md_off = {"--config", "plugins.md.rules.cycles.mutual=off"};
  const Args loc_for_md = {"--config", "plugins.md.rules.thresholds.file.loc=1000"};
  struct Case {
    const char* name;
    std::string config;  // vorlix.toml; "" for none
    Args args;
    Rules rules;
  };
  const Case cases[] = {
      // The two commands of a Markdown tree that once failed.
      {"md: --cycle-rule mutual=0, md's own off", "", e2e::cat({"--plugins", "md", "--cycle-rule", "mutual=0"}, md_off),
       {}},
      {"md: md's own off, then --cycle-rule mutual=0", "", e2e::cat(e2e::cat({"--plugins", "md"}, md_off),
                                                                     {"--cycle-rule", "mutual=0"}),
       {}},
      {"md: --threshold file.loc=10, md's own 1000", "",
       e2e::cat({"--plugins", "md", "--threshold", "file.loc=10"}, loc_for_md), {}},
      {"md: --threshold file.loc=10 alone", "", {"--plugins", "md", "--threshold", "file.loc=10"},
       {"md threshold.file.loc"}},
      // Both languages.
      {"no configuration", "", {}, {"python cycle.mutual"}},
      {"a typed value alone", "", {"--cycle-rule", "mutual=0"}, {"md cycle.mutual", "python cycle.mutual"}},
      {"a typed value and md's own", "", e2e::cat({"--cycle-rule", "mutual=0"}, md_off), {"python cycle.mutual"}},
      {"md's own, by alias, then a typed value", "",
       {"--config", "plugins.markdown.rules.cycles.mutual=off", "--cycle-rule", "mutual=0"}, {"python cycle.mutual"}},
      {"--config rules.… for every language, and md's own", "",
       {"--config", "plugins.md.rules.cycles.mutual=off", "--config", "rules.cycles.mutual=on"},
       {"python cycle.mutual"}},
      {"--threshold, and md's own limit", "", e2e::cat({"--threshold", "file.loc=10"}, loc_for_md),
       {"python cycle.mutual"}},
      // Each language's own way in vorlix.toml.
      {"vorlix.toml", own_ways, {}, {"md cycle.mutual"}},
      {"vorlix.toml under a typed value", own_ways, {"--cycle-rule", "mutual=off"}, {}},
      {"vorlix.toml under --config plugins.base.rules.…", own_ways,
       {"--config", "plugins.base.rules.cycles.mutual=on"}, {"md cycle.mutual", "python cycle.mutual"}},
      {"vorlix.toml, a typed value and python's own", own_ways,
       {"--config", "plugins.python.rules.cycles.mutual=on", "--cycle-rule", "mutual=off"}, {"python cycle.mutual"}},
      {"vorlix.toml, python's own after a typed value", own_ways,
       {"--cycle-rule", "mutual=off", "--config", "plugins.py.rules.cycles.mutual=0"}, {"python cycle.mutual"}},
  };
  for (const Case& c : cases) {
    if (c.config.empty()) {
      fs::remove(dir / "vorlix.toml");
    } else {
      write(dir / "vorlix.toml", c.config);
    }
    const Outcome run = check_from(dir, ".", e2e::cat(c.args, {"--output-format", "json"}));
    EXPECT_EQ(run.status, c.rules.empty() ? 0 : 1) << c.name << "\n" << run.err;
    EXPECT_EQ(failing(run), c.rules) << c.name << "\n" << run.out;
  }
}

// The `tune` line of a finding says which typed option set the rule in
// force, and its advice works: the value it offers for the one language,
// run as offered, passes what failed; a file's value would not, as a typed
// value wins over vorlix.toml. A rule set by a file keeps its usual line.
TEST_F(CheckE2e, TheTuneLineNamesTheTypedOptionInForce) {
  const fs::path dir = scratch_ / "docs";
  fs::create_directories(dir);
  write(dir / "README.md", "# Docs\n\nSee [the guide](guide.md).\n" + numbered_lines("Notes ", 17));
  write(dir / "guide.md", "# Guide\n\nBack to [the readme](README.md).\n");
  write(dir / "vorlix.toml", "version = \"5.0\"\n[plugins.md.rules.thresholds.file]\nloc = 5\n");
  using Args = std::vector<std::string>;
  struct Case {
    const char* name;
    Args args;
    std::string tune;  // the whole line
    Args advice;       // what the line offers, with a value that passes; empty when it offers none
  };
  const Case cases[] = {
      {"a file's limit", {"--plugins", "md"},
       "  tune   set with --config plugins.md.rules.thresholds.file.loc=N   ·   `loc = N` under "
       "[plugins.md.rules.thresholds.file] in vorlix.toml, the table that sets the value in force ([plugins.base] "
       "would change nothing)",
       {"--config", "plugins.md.rules.thresholds.file.loc=1000"}},
      {"--threshold", {"--plugins", "md", "--threshold", "file.loc=10"},
       "  tune   set by --threshold file.loc=10 for every language (typed values win over vorlix.toml)   ·   change "
       "it, or add --config plugins.md.rules.thresholds.file.loc=N for md alone",
       {"--config", "plugins.md.rules.thresholds.file.loc=1000"}},
      {"--cycle-rule", {"--plugins", "md", "--config", "plugins.md.rules.thresholds.file.loc=100", "--cycle-rule",
                        "mutual=0"},
       "  tune   set by --cycle-rule mutual=0 for every language (typed values win over vorlix.toml)   ·   change "
       "it, or add --config plugins.md.rules.cycles.mutual=off for md alone",
       {"--config", "plugins.md.rules.cycles.mutual=off"}},
      {"--config for md alone", {"--plugins", "md", "--config", "plugins.markdown.rules.thresholds.file.loc=10"},
       "  tune   set by --config plugins.markdown.rules.thresholds.file.loc=10 for md alone (typed values win over "
       "vorlix.toml)   ·   change that value",
       {}},
  };
  for (const Case& c : cases) {
    const Outcome run = check_from(dir, ".", c.args);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_NE(run.out.find("\n" + c.tune + "\n"), std::string::npos) << c.name << "\n" << run.out;
    if (c.advice.empty()) continue;
    const Outcome advised = check_from(dir, ".", e2e::cat(c.args, c.advice));
    EXPECT_EQ(advised.status, 0) << c.name << "\n" << advised.out;
  }
  // vorlix.toml's own value does not lift a typed one.
  write(dir / "vorlix.toml", "version = \"5.0\"\n[plugins.md.rules.thresholds.file]\nloc = 1000\n");
  const Outcome typed = check_from(dir, ".", {"--plugins", "md", "--threshold", "file.loc=10"});
  EXPECT_EQ(typed.status, 1) << typed.out;
}

// Without a typed option, the tune line names the table of the files (or
// of the built-in defaults) that holds the value in force, and the line it
// advises, written into vorlix.toml as it is spelt, passes the gate; where
// the language's own table holds the value, the same line under
// [plugins.base] changes nothing, as the tune line says.
TEST_F(CheckE2e, TheTuneLineAdvisesWhatWorksInTheFile) {
  const fs::path dir = scratch_ / "docs";
  fs::create_directories(dir);
  write(dir / "README.md", "# Docs\n\nSee [the guide](guide.md).\n" + numbered_lines("Notes ", 17));
  write(dir / "guide.md", "# Guide\n\nBack to [the readme](README.md).\n");
  const std::string head = "version = \"5.0\"\n";
  struct Case {
    const char* name;
    std::string file;
    std::string tune;   // the whole line
    std::string fixed;  // the file as the line advises
    std::string in_vain;  // a file the line says changes nothing; empty for none
  };
  const Case cases[] = {
      {"the language's own table", head + "[plugins.md.rules.thresholds.file]\nloc = 5\n",
       "  tune   set with --config plugins.md.rules.thresholds.file.loc=N   ·   `loc = N` under "
       "[plugins.md.rules.thresholds.file] in vorlix.toml, the table that sets the value in force ([plugins.base] "
       "would change nothing)",
       head + "[plugins.md.rules.thresholds.file]\nloc = 1000\n",
       head + "[plugins.md.rules.thresholds.file]\nloc = 5\n[plugins.base.rules.thresholds.file]\nloc = 1000\n"},
      {"the table of every language", head + "[plugins.base.rules.thresholds.file]\nloc = 5\n",
       "  tune   set with --config plugins.md.rules.thresholds.file.loc=N   ·   `loc = N` under "
       "[plugins.base.rules.thresholds.file] in vorlix.toml, the table that sets the value in force, for every "
       "language, or under [plugins.md.rules.thresholds.file] for md alone",
       head + "[plugins.base.rules.thresholds.file]\nloc = 1000\n", ""},
      {"a cycle rule of the file", head + "[plugins.md.rules.cycles]\nmutual = true\n",
       "  tune   set with --config plugins.md.rules.cycles.mutual=off   ·   `mutual = false` under "
       "[plugins.md.rules.cycles] in vorlix.toml, the table that sets the value in force ([plugins.base] would "
       "change nothing)",
       head + "[plugins.md.rules.cycles]\nmutual = false\n",
       head + "[plugins.md.rules.cycles]\nmutual = true\n[plugins.base.rules.cycles]\nmutual = false\n"},
  };
  for (const Case& c : cases) {
    write(dir / "vorlix.toml", c.file);
    const Outcome run = check_from(dir, ".", {"--plugins", "md"});
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_NE(run.out.find("\n" + c.tune + "\n"), std::string::npos) << c.name << "\n" << run.out;
    write(dir / "vorlix.toml", c.fixed);
    const Outcome advised = check_from(dir, ".", {"--plugins", "md"});
    EXPECT_EQ(advised.status, 0) << c.name << "\n" << advised.out << advised.err;
    if (c.in_vain.empty()) continue;
    write(dir / "vorlix.toml", c.in_vain);
    const Outcome in_vain = check_from(dir, ".", {"--plugins", "md"});
    EXPECT_EQ(in_vain.status, 1) << c.name << "\n" << in_vain.out << in_vain.err;
  }

  // A rule of the built-in [plugins.base] table: the python cycle of the
  // gate's fixture, off by the advised line under either table.
  const Outcome cycle = check({"--focus", "CYC"});
  EXPECT_NE(cycle.out.find("\n  tune   set with --config plugins.python.rules.cycles.mutual=off   ·   `mutual = false` "
                           "under [plugins.python.rules.cycles] in vorlix.toml (or [plugins.base.rules.cycles] for "
                           "all)\n"),
            std::string::npos)
      << cycle.out;
  const std::string gate_file = read(project_ / "vorlix.toml");
  for (const char* table : {"python", "base"}) {
    write(project_ / "vorlix.toml", gate_file + "[plugins." + table + ".rules.cycles]\nmutual = false\n");
    const Outcome off = check({"--focus", "CYC"});
    EXPECT_EQ(off.status, 0) << table << "\n" << off.out << off.err;
  }
}

// The prompt's opening says where the rules it names were set.
TEST_F(CheckE2e, ThePromptSaysWhereItsRulesWereSet) {
  const struct {
    std::vector<std::string> args;
    const char* rules;
  } cases[] = {
      {{"--focus", "SIZ"}, " configured in `vorlix.toml`"},
      {{"--focus", "SIZ", "--threshold", "file.sloc=10"}, " given on the command line"},
      {{"--focus", "SIZ", "--config", "plugins.python.rules.thresholds.file.sloc=10"}, " given on the command line"},
      {{"--focus", "CYC"}, " built into vorlix"},
      {{"--focus", "CYC", "--focus", "SIZ", "--threshold", "file.sloc=10"},
       " given on the command line and built into vorlix"},
      // Nothing shown, nothing to say where it was set.
      {{"--top", "0"}, ""},
  };
  for (const auto& c : cases) {
    const Outcome run = check(e2e::cat({"--output-format", "prompt"}, c.args));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("\n\nThe modules below violate the rules" + std::string(c.rules) + ". Fix each one,"),
              std::string::npos)
        << run.out;
  }
}

// A limit, an omit floor or a tier that is not a finite number could not be
// written into a snapshot and read back. Every route that sets one is
// refused while the configuration loads, naming the key; nothing is written.
TEST_F(CheckE2e, NonFiniteNumbersInTheConfigurationAreRefused) {
  const std::string original = read(project_ / "vorlix.toml");
  const std::string base = "building the effective config for language \"base\": invalid value: ";
  struct Row {
    std::string command;               // "check" or "report"
    std::vector<std::string> args;     // after the input
    std::string file;                  // the project's vorlix.toml after `version`; "" keeps it
    std::string message;               // after "error: configuration error: "
  };
  const Row rows[] = {
      {"check", {"--threshold", "file.sloc=inf"}, "",
       base + "floating point `inf`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"check", {"--threshold", "file.sloc=-inf"}, "",
       base + "floating point `-inf`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"check", {"--threshold", "file.sloc=nan"}, "",
       base + "floating point `NaN`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"check", {"--config", "rules.thresholds.file.hk=inf"}, "",
       base + "string \"inf\", expected a finite number\nin `rules.thresholds.file.hk`"},
      {"report", {"--config", "rules.thresholds.file.hk=-1.0e400"}, "",
       base + "floating point `-inf`, expected a finite number\nin `rules.thresholds.file.hk`"},
      {"report", {"--config", "metrics.churn.formula_cel=sloc", "--config", "metrics.churn.omit_at=1.0e999"}, "",
       base + "floating point `inf`, expected a finite number\nin `metrics.churn.omit_at`"},
      {"report", {}, "[plugins.base.rules.thresholds.file]\nsloc = nan\n",
       base + "floating point `NaN`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"check", {}, "[plugins.base.rules.thresholds.file]\nsloc = \"-Infinity\"\n",
       base + "string \"-Infinity\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"report", {}, "[plugins.base.metrics.churn]\nformula_cel = \"sloc\"\nomit_at = inf\n",
       base + "floating point `inf`, expected a finite number\nin `metrics.churn.omit_at`"},
      {"report", {}, "[plugins.python.metrics.churn]\nformula_cel = \"sloc\"\nwarning = -inf\n",
       "building the effective config for language \"python\": invalid value: floating point `-inf`, expected a "
       "finite number\nin `metrics.churn.warning`"},
  };
  const fs::path json = scratch_ / "out.json";
  for (const Row& row : rows) {
    write(project_ / "vorlix.toml", row.file.empty() ? original : "version = \"5.0\"\n" + row.file);
    std::vector<std::string> args = row.args;
    if (row.command == "report") {
      for (const char* more : {"--output.json.path", json.c_str(), "--output.html.path", "out.html"}) {
        args.emplace_back(more);
      }
    }
    args.insert(args.begin(), {row.command, project_.string()});
    args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
    const Outcome run = vorlix(project_, args);
    std::string line;
    for (const auto& a : row.args) line += a + " ";
    EXPECT_EQ(run.status, 1) << line << row.file << run.err;
    EXPECT_EQ(run.out, "") << line << row.file;
    EXPECT_NE(run.err.find("error: configuration error: " + row.message + "\n"), std::string::npos)
        << line << row.file << run.err;
    EXPECT_FALSE(fs::exists(json)) << line << row.file;
    EXPECT_FALSE(fs::exists(project_ / "out.html")) << line << row.file;
  }

  // The same settings with the three spellings given as a file.
  const fs::path file = scratch_ / "limits.toml";
  for (const char* spelling : {"inf", "-inf", "nan"}) {
    write(file, std::string("version = \"5.0\"\n[plugins.base.rules.thresholds.file]\nsloc = ") + spelling + "\n");
    const Outcome run = check({"--config", file.string()});
    EXPECT_EQ(run.status, 1) << spelling << run.err;
    EXPECT_NE(run.err.find("expected a finite number\nin `rules.thresholds.file.sloc`\n"), std::string::npos)
        << spelling << run.err;
  }
}

// Finite limits, floors and tiers, whole or not, huge or negative, are
// written into the snapshot and the page and read back by `check`, which
// then finds what it finds on the tree.
TEST_F(CheckE2e, FiniteNumbersRoundTripThroughTheSnapshotAndThePage) {
  write(project_ / "vorlix.toml", read(project_ / "vorlix.toml") + R"(
[plugins.base.metrics.churn]
formula_cel = "sloc * 2.0"
omit_at = -0.5
warning = 1e300
info = 0.125
)");
  const std::vector<std::string> limit = {"--config", "rules.thresholds.file.hk=2.5e-3"};
  std::vector<std::string> args = {"report", project_.string(), "--output.json.path", (scratch_ / "s.json").string(),
                                   "--output.html.path", (scratch_ / "s.html").string()};
  args.insert(args.end(), limit.begin(), limit.end());
  args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
  const Outcome report = vorlix(project_, args);
  ASSERT_EQ(report.status, 0) << report.err;

  const jsonio::Value snapshot = jsonio::Value::parse(read(scratch_ / "s.json"));
  const jsonio::Value& specs = snapshot["languages"]["python"]["graphs"]["files"]["node_attributes"];
  EXPECT_EQ(specs["churn"]["omit_at"].get<double>(), -0.5);
  EXPECT_EQ(specs["churn"]["thresholds"]["info"].get<double>(), 0.125);
  EXPECT_EQ(specs["churn"]["thresholds"]["warning"].get<double>(), 1e300);
  EXPECT_EQ(specs["hk"]["thresholds"]["warning"].get<double>(), 2.5e-3);
  EXPECT_EQ(specs["sloc"]["thresholds"]["warning"].get<double>(), 20);

  std::vector<std::string> json = {"--output-format", "json"};
  json.insert(json.end(), limit.begin(), limit.end());
  const Outcome from_tree = check(json);
  EXPECT_EQ(from_tree.status, 1) << from_tree.err;
  for (const char* name : {"s.json", "s.html"}) {
    const Outcome read_back = check_input((scratch_ / name).string(), json);
    EXPECT_EQ(read_back.status, 1) << name << read_back.err;
    EXPECT_EQ(read_back.out, from_tree.out) << name << read_back.err;
    EXPECT_EQ(read_back.err.find("parsing"), std::string::npos) << name << read_back.err;
  }
}

// ---- A tree that tries to break the gate ----

// The same function body, `lines` lines long: over the fixture's sloc limit of
// 20 from 21 lines on.
std::string long_module(int lines) {
  std::string text = "def f(x):\n";
  for (int i = 0; i < lines - 2; ++i) text += "    x = x + " + std::to_string(i) + "\n";
  return text + "    return x\n";
}

// A file whose name is not valid UTF-8 is still measured, so its limits and
// rules judge it like any other file.
TEST_F(CheckE2e, AFileWithAnInvalidUtf8NameIsJudged) {
  write(project_ / "pkg" / "odd\xff.py", long_module(30));
  const Outcome run = check({"--output-format", "json", "--focus", "sloc"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> found = rule_locations(run.out);
  EXPECT_NE(std::find(found.begin(), found.end(), "threshold.file.sloc@{target}/pkg/odd\xEF\xBF\xBD.py"), found.end())
      << run.out;
}

// DEL stands among ASCII, so JSON would carry it raw: a file name that holds
// it reaches no output of `check` or `report` as the byte, the findings of
// every format, the JSON snapshot, the page's data, SARIF (its fingerprint
// included) and Code Quality writing it "\u007f", the texts people read
// "\x7f". Its GitHub annotation names no file, nor does that of a name
// that is no UTF-8, which reads repaired (a file that does not exist).
TEST_F(CheckE2e, DelAndNamesThatAreNoUtf8ReachNoOutputRaw) {
  write(project_ / "pkg" / "del\x7f.py", long_module(30));
  write(project_ / "pkg" / "odd\xff.py", long_module(30));
  for (const char* format : {"human", "github", "json", "prompt", "sarif", "codequality"}) {
    const Outcome run = check({"--output-format", format, "--focus", "sloc"});
    EXPECT_EQ(run.status, 1) << format << "\n" << run.err;
    EXPECT_EQ(run.out.find('\x7f'), std::string::npos) << format << "\n" << run.out;
    EXPECT_EQ(run.err.find('\x7f'), std::string::npos) << format << "\n" << run.err;
    const bool json = std::string(format) == "json" || std::string(format) == "sarif" ||
                      std::string(format) == "codequality";
    EXPECT_NE(run.out.find(json ? "del\\u007f.py" : "del\\x7f.py"), std::string::npos) << format << "\n" << run.out;
  }
  const Outcome github = check({"--output-format", "github", "--focus", "sloc"});
  EXPECT_NE(github.out.find("::error title=vorlix threshold.file.sloc (files)::{target}/pkg/del\\x7f.py: "),
            std::string::npos)
      << github.out;
  EXPECT_NE(github.out.find("::error title=vorlix threshold.file.sloc (files)::{target}/pkg/odd\xEF\xBF\xBD.py: "),
            std::string::npos)
      << github.out;
  EXPECT_EQ(github.out.find("file=pkg/odd"), std::string::npos) << github.out;
  EXPECT_EQ(github.out.find("file=pkg/del"), std::string::npos) << github.out;

  std::vector<std::string> args = {"report", project_.string(),
                                   "--output.json.path", (scratch_ / "s.json").string(),
                                   "--output.html.path", (scratch_ / "s.html").string(),
                                   "--output.sarif.path", (scratch_ / "out.sarif").string(),
                                   "--output.codequality.path", (scratch_ / "cq.json").string()};
  args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
  const Outcome report = vorlix(project_, args);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err.find('\x7f'), std::string::npos) << report.err;
  for (const char* name : {"s.json", "s.html", "out.sarif", "cq.json"}) {
    const std::string written = read(scratch_ / name);
    EXPECT_EQ(written.find('\x7f'), std::string::npos) << name;
    EXPECT_NE(written.find("del\\u007f.py"), std::string::npos) << name;
  }
  EXPECT_NE(read(scratch_ / "out.sarif").find("\"vorlixRuleLocation/v1\": \"python:threshold.file.sloc:{target}/pkg/"
                                               "del\\u007f.py\""),
            std::string::npos);
}

// A file name and a check's texts are the tree's own text: in the human and
// prompt findings, and in the log, none of them may start a line of its own
// (a CI runner reads "::error::…" at the start of a line as a command). A
// group is a name, which holds no line break at all.
TEST_F(CheckE2e, TextsFromTheTreeStartNoLine) {
  write(project_ / "pkg" / "evil\n::error::x.py", long_module(30));
  const std::string plain = read(project_ / "vorlix.toml");
  write(project_ / "vorlix.toml", plain + "\n[plugins.base.rules.checks.lines]\nwhen = \"stem == 'big'\"\n"
                                          "message = \"m\"\ngroup = \"G\\n::group::\"\n");
  const Outcome refused = check({"--output-format", "human"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("the check rule group \"G\\n::group::\" under [plugins.base.rules.checks.lines] holds a "
                             "control, format or other hidden character"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out, "");
  write(project_ / "vorlix.toml", plain + "\n[plugins.base.rules.checks.lines]\nwhen = \"stem == 'big'\"\n"
                                          "message = \"one\\n::warning::two\"\ngroup = \"G\"\n");
  for (const char* format : {"human", "prompt"}) {
    const Outcome run = check({"--output-format", format});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char* injected : {"\n::error::x", "\n::warning::two", "\n::group::"}) {
      EXPECT_EQ(run.out.find(injected), std::string::npos) << format << ": " << injected << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("evil\\n::error::x.py"), std::string::npos) << format << "\n" << run.out;
    EXPECT_NE(run.out.find("one\\n::warning::two"), std::string::npos) << format << "\n" << run.out;
  }
  // A log line that echoes an artifact path given on the command line.
  const Outcome report = vorlix(project_, {"report", project_.string(), "--output.json.path",
                                           (scratch_ / "out\n::error::y.json").string(), "--config",
                                           "output.html.enabled=false", "--git.branch", "main", "--git.commit", "c",
                                           "--git.dirty-files", "0"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err.find("\n::error::y"), std::string::npos) << report.err;
  EXPECT_NE(report.err.find("json-report=" + scratch_.string() + "/out\\n::error::y.json\n"), std::string::npos)
      << report.err;
}

// A file name holding a bidirectional control or a zero-width character
// would show as another name ("evil", U+202E, "cod.py" reads "evilyp.doc"):
// the findings, the scorecard and the fix prompt show such characters as
// their code points, and the scorecard's columns line up on what is shown.
// The JSON findings keep the name as it is.
TEST_F(CheckE2e, InvisibleCharactersOfAFileNameAreShown) {
  const std::string evil = "evil\u202Ecod\u200B.py";
  const std::string shown = "evil\\u{202e}cod\\u{200b}.py";
  write(project_ / "pkg" / evil, long_module(30));
  for (const char* format : {"human", "prompt", "github"}) {
    Outcome run = check({"--output-format", format});
    EXPECT_EQ(run.status, 1) << run.err;
    if (std::string(format) == "github") {
      // The annotation's file property names the file exactly, or the
      // runner would find none; its message shows the name escaped.
      const std::string property = "::error file=pkg/" + evil + ",line=1,title=vorlix threshold.file.sloc (files)::";
      const std::size_t at = run.out.find(property);
      ASSERT_NE(at, std::string::npos) << run.out;
      run.out.erase(at, property.size());
    }
    EXPECT_EQ(run.out.find("\u202E"), std::string::npos) << format << "\n" << run.out;
    EXPECT_EQ(run.out.find("\u200B"), std::string::npos) << format << "\n" << run.out;
    EXPECT_NE(run.out.find("pkg/" + shown), std::string::npos) << format << "\n" << run.out;
  }
  const Outcome json = check({"--output-format", "json", "--focus", "sloc"});
  const std::vector<std::string> found = rule_locations(json.out);
  EXPECT_NE(std::find(found.begin(), found.end(), "threshold.file.sloc@{target}/pkg/" + evil), found.end()) << json.out;

  std::vector<std::string> args = {"report", project_.string(), "--output.json.path", (scratch_ / "s.json").string(),
                                   "--config", "output.html.enabled=false", "--output.scorecard"};
  args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
  const Outcome card = vorlix(project_, args);
  EXPECT_EQ(card.status, 0) << card.err;
  EXPECT_EQ(card.out.find("\u202E"), std::string::npos) << card.out;
  // The worst modules: rank, mark, path padded to the longest, label. The
  // labels start in one column when the padding counts the escaped names.
  const std::size_t worst = card.out.find("WORST MODULES\n");
  ASSERT_NE(worst, std::string::npos) << card.out;
  std::istringstream lines(card.out.substr(worst));
  std::set<std::size_t> label_columns;
  bool listed = false;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    const std::size_t path = line.find("pkg/");
    if (path == std::string::npos) continue;
    listed = listed || line.find(shown) != std::string::npos;
    label_columns.insert(line.find_first_not_of(' ', line.find(' ', path)));
  }
  EXPECT_TRUE(listed) << card.out;
  EXPECT_EQ(label_columns.size(), 1u) << card.out;

  args = {"report", project_.string(), "--prompt", "sloc"};
  args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
  const Outcome prompt = vorlix(project_, args);
  EXPECT_EQ(prompt.status, 0) << prompt.err;
  EXPECT_EQ(prompt.out.find("\u202E"), std::string::npos) << prompt.out;
  EXPECT_NE(prompt.out.find(shown), std::string::npos) << prompt.out;
}

// Thirty helpers, each naming the next twice, would expand a predicate to
// 2^30 mentions of the last one. The check fails to compile, naming itself,
// and the run ends as any gate with a finding does (status 1), not by
// running out of memory (status 134) under a bounded address space.
TEST_F(CheckE2e, ExplodingHelpersFailTheirCheckOnly) {
  std::string config = read(project_ / "vorlix.toml");
  config += "\n[plugins.base.rules.defs]\n";
  for (int i = 0; i < 30; ++i) {
    char line[64];
    if (i == 29) std::snprintf(line, sizeof line, "h%02d = \"sloc > 1\"\n", i);
    else std::snprintf(line, sizeof line, "h%02d = \"h%02d || h%02d\"\n", i, i + 1, i + 1);
    config += line;
  }
  config += "\n[plugins.base.rules.checks.exploding]\nwhen = \"h00\"\nmessage = \"never shown\"\n";
  write(project_ / "vorlix.toml", config);
  const Outcome run = e2e::vorlix_after("ulimit -v 2000000; exec ", project_,
                                        e2e::cat({"check", project_.string(), "--output-format", "github"}, kGitFacts));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("::error title=vorlix check.exploding (files)::check `exploding`: invalid `when` predicate: "
                          "`[rules.defs]` helpers expand the predicate beyond 1 MiB\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(error_line(run.err, "5 violation(s) found")) << run.err;
}

}  // namespace
