// `vorlix report` scorecards and fix prompts on a small Python project: the
// exact texts against golden files, their errors, the choice of language, and
// the prompt goldens read by a Markdown reader; artifacts dropped to the null
// device, and a run interrupted while it writes one.
//
// The golden files are regenerated on purpose with VORLIX_REGENERATE_GOLDEN=1
// (see CMakeLists.txt); review the diff.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program.hpp"
#include "tests/support/started.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::kGitFacts;
using e2e::Outcome;
using e2e::read;
using e2e::write;

const fs::path kFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/report/fixtures";
const fs::path kGolden = fs::path(VORLIX_SOURCE_DIR) / "tests/report/golden";

// Every scorecard and prompt of the goldens: file name and arguments after
// the snapshot.
struct GoldenCase {
  const char* name;
  std::vector<std::string> args;
};

const std::vector<GoldenCase> kScorecards = {
    {"scorecard.txt", {}},
    {"scorecard.info.txt", {"--severity", "info"}},
    {"scorecard.warning.txt", {"--severity", "warning"}},
    {"scorecard.auto.txt", {"--severity", "auto"}},
    {"scorecard.focus-srp.txt", {"--focus", "SRP"}},
    {"scorecard.focus-hk.txt", {"--focus", "hk"}},
    {"scorecard.focus-cycle-top2.txt", {"--focus", "cycle", "--top", "2"}},
    {"scorecard.focus-path.txt", {"--focus-path", "lib"}},
};

const std::vector<GoldenCase> kPrompts = {
    {"prompt.srp.md", {"--prompt", "SRP"}},
    {"prompt.hk.md", {"--prompt", "hk"}},
    {"prompt.cycle.md", {"--prompt", "cycle"}},
    {"prompt.srp-top0.md", {"--prompt", "SRP", "--top", "0"}},
    {"prompt.fan-in.md", {"--prompt", "fan_in", "--top", "2"}},
};

class ReportE2e : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(kFixtures / "recommend", project_, fs::copy_options::recursive); }

  Outcome vorlix(std::vector<std::string> args) { return e2e::vorlix(scratch_, std::move(args)); }

  // The project's snapshot, written once per test.
  const fs::path& snapshot() {
    if (snapshot_.empty()) {
      snapshot_ = scratch_ / "snapshot.json";
      std::vector<std::string> args = {"report", project_.string(), "--output.json.path", snapshot_.string()};
      args.insert(args.end(), kGitFacts.begin(), kGitFacts.end());
      const Outcome run = vorlix(args);
      EXPECT_EQ(run.status, 0) << run.err;
    }
    return snapshot_;
  }

  // `report <snapshot> ARGS…` with the JSON written out of the way.
  Outcome report(const std::vector<std::string>& more, bool scorecard) {
    std::vector<std::string> args = {"report", snapshot().string(), "--output.json.path",
                                     (scratch_ / "again.json").string()};
    if (scorecard) args.push_back("--output.scorecard");
    args.insert(args.end(), more.begin(), more.end());
    return vorlix(args);
  }

  void expect_golden(const std::string& name, const std::string& actual) { e2e::expect_golden(kGolden, name, actual); }

  e2e::Scratch dir_;
  const fs::path scratch_ = dir_.path();
  const fs::path project_ = scratch_ / "recommend";
  fs::path snapshot_;
};

TEST_F(ReportE2e, GoldenScorecards) {
  for (const GoldenCase& c : kScorecards) {
    const Outcome run = report(c.args, true);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    expect_golden(c.name, run.out);
  }
}

TEST_F(ReportE2e, GoldenPrompts) {
  for (const GoldenCase& c : kPrompts) {
    const Outcome run = report(c.args, false);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    expect_golden(c.name, run.out);
  }
}

TEST_F(ReportE2e, PromptModeWritesNothingElseAndIgnoresArtifactOptions) {
  const Outcome run = report({"--prompt", "SRP", "--top", "1", "--index", "2", "--output.sarif"}, false);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("# ")) << run.out;
  EXPECT_FALSE(fs::exists(scratch_ / "again.json"));
  EXPECT_EQ(run.err.find("-report="), std::string::npos) << run.err;
}

TEST_F(ReportE2e, ScorecardThroughItsPathTemplateAndErrors) {
  const Outcome file = report({"--output.scorecard.path", "cards/{git-hash-4}.txt"}, false);
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(read(scratch_ / "cards/0123.txt"), read(kGolden / "scorecard.txt"));
  EXPECT_NE(file.err.find("scorecard-report=cards/0123.txt"), std::string::npos) << file.err;

  const struct {
    std::vector<std::string> args;
    const char* error;
  } errors[] = {
      {{"--severity", "high"}, "invalid --severity 'high': expected info, warning, or auto"},
      {{"--focus", "nothing"}, "unknown --focus 'nothing'. Metrics: "},
      {{"--language", "go"}, "language go not found in snapshot; available: python"},
  };
  for (const auto& e : errors) {
    const Outcome run = report(e.args, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("error: " + std::string(e.error)), std::string::npos) << run.err;
  }
  // The language is looked up through its aliases.
  EXPECT_EQ(report({"--language", "py", "--severity", "warning"}, true).out, read(kGolden / "scorecard.warning.txt"));
}

// On a tree of two languages without --language the scorecard scores the
// first by name and says so, naming the one --language scores instead; a
// focus path on the other language's files says which language holds them.
TEST(ReportLanguageChoice, TheScorecardSaysWhichLanguageItScores) {
  e2e::Scratch tree;
  write(tree / "pyproject.toml", "[project]\nname = \"mixed\"\n");
  write(tree / "tool/t.py", "def t(x):\n    return x\n");
  write(tree / "package.json", "{\"name\": \"mixed\"}\n");
  write(tree / "web/a.js", "module.exports = 1;\n");
  const auto card = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"--output.mode", "quiet", "report", ".", "--output.scorecard", "--config",
                                     "output.json.enabled=off", "--config", "output.html.enabled=off"};
    return e2e::vorlix(tree.path(), e2e::cat(e2e::cat(args, kGitFacts), more));
  };
  const std::string js = "scorecard  (js, 1 files)\n"
                         "scored js, the first by name of the languages js, python; --language python scores the "
                         "other\n\n"
                         "No threshold breaches for the selected severity.\n";
  const std::string python = "scorecard  (python, 1 files)\n\nNo threshold breaches for the selected severity.\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, js},
      {{"--focus-path", "web"}, js},
      {{"--focus-path", "tool"},
       js + "  (no module matched --focus-path — 0 of 1 modules.\n"
            "   The paths hold modules of python: --language python scores them.)\n"},
      {{"--language", "python"}, python},
      {{"--language", "py", "--focus-path", "tool"}, python},
      {{"--language", "js", "--focus-path", "tool"},
       "scorecard  (js, 1 files)\n\nNo threshold breaches for the selected severity.\n"
       "  (no module matched --focus-path — 0 of 1 modules.\n"
       "   The paths hold modules of python: --language python scores them.)\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = card(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << (c.args.empty() ? "" : c.args.back());
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ReportE2e, UnreadableBaselineWritesNothing) {
  const Outcome missing = report({"--baseline", (scratch_ / "nope.json").string()}, false);
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fs::exists(scratch_ / "again.json")) << "nothing is written before the baseline is read";
}

// A directory is a source tree whatever its name (.NET projects are often
// called "Something.Json"), and so is a link to one; only a file is read as
// a snapshot by its extension. A baseline must be a snapshot file: a
// directory given as one is refused in words that say so.
TEST_F(ReportE2e, AFolderNamedLikeASnapshotIsASourceTree) {
  const fs::path real = scratch_ / "Newtonsoft.Json";
  fs::copy(project_, real, fs::copy_options::recursive);
  fs::copy(project_, scratch_ / "site.HTML", fs::copy_options::recursive);
  fs::create_directory_symlink(real, scratch_ / "link.json");
  for (const char* name : {"Newtonsoft.Json", "site.HTML", "link.json"}) {
    const fs::path input = scratch_ / name;
    const fs::path out = scratch_ / "tree.json";
    const Outcome report =
        vorlix(e2e::cat({"report", input.string(), "--output.json.path", out.string(), "--config",
                         "output.html.enabled=false"},
                        kGitFacts));
    EXPECT_EQ(report.status, 0) << name << "\n" << report.err;
    const jsonio::Value snapshot = jsonio::Value::parse(read(out));
    EXPECT_TRUE(snapshot["languages"].contains("python")) << name;
    fs::remove(out);

    const Outcome check = vorlix(e2e::cat({"check", input.string(), "--exit-zero"}, kGitFacts));
    EXPECT_EQ(check.status, 0) << name << "\n" << check.err;
    EXPECT_NE(check.out.find("(python plugin)"), std::string::npos) << name << "\n" << check.out;
  }

  const std::string refused = "] error: " + real.string() +
                              " is a directory, not a snapshot: give the .json or .html file that `vorlix report` "
                              "wrote\n";
  const Outcome report = this->report({"--baseline", real.string()}, false);
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.err.find(refused), std::string::npos) << report.err;
  EXPECT_FALSE(fs::exists(scratch_ / "again.json"));
  const Outcome check = vorlix(e2e::cat({"check", snapshot().string(), "--baseline", real.string()}, kGitFacts));
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find(refused), std::string::npos) << check.err;
}

// The null device drops an artifact, with or without a baseline (no
// "-diff" name beside it); a link to it is refused as every link is.
TEST_F(ReportE2e, DropsAnArtifactToTheNullDevice) {
  // A run that named the page "/dev/null-diff" would leave it in /dev (as
  // the superuser): it is removed here, unless it was there before.
  const fs::path diff_beside = "/dev/null-diff";
  const bool there_before = fs::exists(fs::symlink_status(diff_beside));
  for (const bool diff : {false, true}) {
    std::vector<std::string> args = {"--output.html.path", "/dev/null"};
    if (diff) args = {"--baseline", snapshot().string(), "--output.html.path", "/dev/null"};
    const Outcome run = report(args, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("] html-report=/dev/null\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("] json-report="), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    if (!there_before && fs::exists(fs::symlink_status(diff_beside))) {
      ADD_FAILURE() << "the page was written to " << diff_beside;
      std::error_code ec;
      fs::remove(diff_beside, ec);
    }
  }
  fs::create_symlink("/dev/null", scratch_ / "null.html");
  const Outcome link = report({"--output.html.path", (scratch_ / "null.html").string()}, false);
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.err.find("error: writing html to " + (scratch_ / "null.html").string() + ": not a regular file"),
            std::string::npos)
      << link.err;
}

// Every name below a folder, so that a file or folder a run made shows.
std::vector<std::string> tree_names(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    out.push_back(e.path().lexically_relative(root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Two artifacts bound for one file -- named so on the command line, in the
// project's `[output.*]` tables or both, written alike or not -- are refused
// before anything is written; when one of the two is a link to the other's
// file, the link is named (not where it leads), which the writer would
// refuse. Standard output
// and the null device may repeat.
TEST_F(ReportE2e, TwoArtifactsBoundForOneFileAreRefused) {
  const std::string config = read(project_ / "vorlix.toml");
  write(project_ / "kept.json", "{}\n");
  fs::create_symlink("kept.json", project_ / "latest.json");
  const struct {
    std::vector<std::string> args;
    const char* tables;  // added to the project's configuration
    std::string error;
  } cases[] = {
      {{"--output.json.path", "same.out", "--output.html.path", "same.out"}, "",
       "json and html would both be written to same.out; give each its own path"},
      {{"--output.json.path", "same.out", "--output.html.path", "sub/../same.out"}, "",
       "json and html would both be written to one file, same.out and sub/../same.out; give each its own path"},
      {{"--output.sarif"}, "[output.json]\npath = \"same.out\"\n[output.sarif]\npath = \"./same.out\"\n",
       "json and sarif would both be written to one file, same.out and ./same.out; give each its own path"},
      {{"--output.codequality.path", "same.out"}, "[output.html]\npath = \"same.out\"\n",
       "html and codequality would both be written to same.out; give each its own path"},
      {{"--output.json.path", "card.txt", "--output.scorecard.path", "card.txt"}, "",
       "json and scorecard would both be written to card.txt; give each its own path"},
      // Against a baseline the page's own name is the one compared.
      {{"--baseline", snapshot().string(), "--output.json.path", "page-diff.html", "--output.html.path",
        "page.html"},
       "", "json and html would both be written to page-diff.html; give each its own path"},
      {{"--output.json.path", "kept.json", "--output.html.path", "latest.json"}, "",
       "html path latest.json is a symbolic link to the file json would be written to; no artifact is written "
       "through a link: give html a path of its own"},
  };
  for (const auto& c : cases) {
    write(project_ / "vorlix.toml", config + "\n" + c.tables);
    const std::vector<std::string> before = tree_names(project_);
    const Outcome run = e2e::vorlix(project_, e2e::cat(e2e::cat({"report", "."}, kGitFacts), c.args));
    EXPECT_EQ(run.status, 1) << c.error << "\n" << run.err;
    EXPECT_NE(run.err.find("] error: " + c.error + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("-report="), std::string::npos) << run.err;
    EXPECT_EQ(tree_names(project_), before) << c.error;
  }

  write(project_ / "vorlix.toml", config);
  const Outcome repeated = e2e::vorlix(
      project_, e2e::cat(e2e::cat({"report", "."}, kGitFacts),
                         {"--output.json.path", "-", "--output.html.path", "stdout", "--output.sarif.path",
                          "/dev/null", "--output.codequality.path", "/dev/null"}));
  EXPECT_EQ(repeated.status, 0) << repeated.err;
  EXPECT_TRUE(repeated.out.starts_with("{\n")) << repeated.out.substr(0, 100);
  EXPECT_NE(repeated.out.find("<html"), std::string::npos);
  EXPECT_NE(repeated.err.find("] sarif-report=/dev/null\n"), std::string::npos) << repeated.err;
  EXPECT_NE(repeated.err.find("] codequality-report=/dev/null\n"), std::string::npos) << repeated.err;
}

// A path that names a folder is said to be one, and nothing is made for it:
// not the missing folder that "newdir/" names, nor a temporary file.
TEST_F(ReportE2e, AFolderGivenAsArtifactPathIsSaidToBeOne) {
  const std::string input = snapshot().string();
  fs::create_directories(scratch_ / "out");
  const std::vector<std::string> before = tree_names(scratch_);
  for (const char* path : {".", "/", "out", "out/", "newdir/", "newdir/sub/.."}) {
    const Outcome run = vorlix({"report", input, "--output.json.path", path});
    EXPECT_EQ(run.status, 1) << path << "\n" << run.err;
    EXPECT_NE(run.err.find("] error: writing json to " + std::string(path) + ": Is a directory\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(tree_names(scratch_), before) << path;
  }
}

// A run that a SIGTERM, SIGINT or SIGHUP ends while it writes an artifact
// leaves no temporary file beside it, and the file it would have replaced
// as it was; it ends by that signal. The run is stopped (SIGSTOP) as soon as
// its temporary file appears, so that the signal is sure to come while the
// file exists; a run that was quicker than that is tried again.
TEST(ReportInterrupted, LeavesNoTemporaryFile) {
  // A snapshot large enough that its page takes a while to write.
  e2e::Scratch scratch;
  const fs::path tree = scratch / "tree";
  e2e::write(tree / "pyproject.toml", "[project]\nname = \"big\"\n");
  e2e::write(tree / "pkg/__init__.py", "");
  constexpr int kModules = 2000;
  for (int i = 1; i <= kModules; ++i) {
    e2e::write(tree / ("pkg/m" + std::to_string(i) + ".py"),
               "import pkg.m" + std::to_string(i % kModules + 1) + "\n\ndef f(a, b):\n    if a > b:\n" +
                   "        return a\n    return b\n");
  }
  const fs::path snapshot = scratch / "big.json";
  const Outcome made = e2e::vorlix(scratch.path(), e2e::cat({"report", tree.string(), "--output.json.path",
                                                            snapshot.string()}, kGitFacts));
  ASSERT_EQ(made.status, 0) << made.err;

  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      const fs::path out = scratch / ("out-" + std::to_string(sig) + "-" + std::to_string(attempt));
      e2e::write(out / "r.html", "old");
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
      e2e::Started run(scratch.path(), {"report", snapshot.string(), "--output.html.path", (out / "r.html").string()});
      // The first file made in the folder is the temporary one.
      std::string temp;
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 60'000) == 1) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got >= static_cast<ssize_t>(sizeof(inotify_event))) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer);
          if (event->len > 0) temp = event->name;
        }
      }
      ::close(watch);
      ASSERT_TRUE(temp.starts_with(".vorlix-") && temp.size() == 14)
          << "no temporary file appeared: '" << temp << "'\n" << run.err();
      if (!run.stop()) continue;  // already done
      if (!fs::exists(out / temp)) {
        ::kill(run.pid(), SIGCONT);
        continue;  // stopped after the rename
      }
      caught = true;
      ::kill(run.pid(), sig);
      ::kill(run.pid(), SIGCONT);
      const std::optional<int> status = run.wait(std::chrono::seconds(30));
      ASSERT_TRUE(status.has_value()) << "still running after the signal\n" << run.err();
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << sig << ": " << e2e::describe_status(*status);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"r.html"}) << sig;
      EXPECT_EQ(read(out / "r.html"), "old") << sig;
    }
    EXPECT_TRUE(caught) << sig << ": no run was caught while it wrote its page";
  }
}

// What a Markdown reader sees in a prompt: its headings (level and text) and
// the number of list items between them, from cmark's XML.
std::vector<std::string> outline_by_cmark(const fs::path& file) {
  auto run = process::run({"cmark", {"-t", "xml", file.string()}, std::nullopt, {}});
  if (!run.ok() || !run->status.success()) return {"cmark failed"};
  std::vector<std::string> outline;
  static const std::regex item("<item>|<heading level=\"([0-9])\">\\s*<text xml:space=\"preserve\">([^<]*)</text>");
  for (auto it = std::sregex_iterator(run->out.begin(), run->out.end(), item); it != std::sregex_iterator(); ++it) {
    outline.push_back((*it)[1].matched ? "h" + (*it)[1].str() + " " + (*it)[2].str() : "item");
  }
  return outline;
}

// The same from the lines the prompt is built of.
std::vector<std::string> outline_by_lines(const std::string& markdown) {
  std::vector<std::string> outline;
  std::istringstream lines(markdown);
  static const std::regex heading("^(#{1,6}) (.*)$");
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, heading)) {
      outline.push_back("h" + std::to_string(m[1].length()) + " " + m[2].str());
    } else if (line.starts_with("- ")) {
      outline.push_back("item");
    }
  }
  return outline;
}

std::string xml_escaped(std::string text) {
  for (std::size_t at = 0; (at = text.find('&', at)) != std::string::npos; at += 5) text.replace(at, 1, "&amp;");
  return text;
}

TEST_F(ReportE2e, PromptGoldensReadAsBuiltByAMarkdownReader) {
  if (std::system("cmark --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmark is not installed";
  for (const GoldenCase& c : kPrompts) {
    const std::string text = read(kGolden / c.name);
    std::vector<std::string> expected = outline_by_lines(text);
    for (std::string& line : expected) line = xml_escaped(line);
    EXPECT_EQ(outline_by_cmark(kGolden / c.name), expected) << c.name;
  }
}

}  // namespace
