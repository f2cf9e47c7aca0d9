// Git checkouts made for each case, run as their users run them: from the
// checkout (`cd checkout && vorlix report`), from another folder and from
// "/". A checkout's own configuration may create a file or replace an
// artifact of the same kind written before, never anything in the git
// folder nor a file of the user's; no artifact is executable. File names
// that differ only in bytes that are no UTF-8 are analysed with a warning,
// annotations name a file exactly, and a name a project gives holding a
// hidden character is refused.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

// A checkout with one commit of `files`, a small Python project unless told
// otherwise.
void checkout(const fs::path& dir, const std::map<std::string, std::string>& files = {{"a.py", "import os\n"},
                                                                                       {"setup.py", ""}}) {
  e2e::committed(dir, files);
}

mode_t mode_of(const fs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void write_mode(const fs::path& file, std::string_view text, mode_t mode) {
  e2e::write(file, text);
  ::chmod(file.c_str(), mode);
}

// Every file below `top` but git's objects, with its bytes and mode.
std::map<std::string, std::pair<std::string, mode_t>> files_and_modes(const fs::path& top) {
  std::map<std::string, std::pair<std::string, mode_t>> files;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "objects" || it->path().filename() == "logs") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && !it->is_symlink()) {
      files[fs::relative(it->path(), top).string()] = {e2e::read(it->path()), mode_of(it->path())};
    }
  }
  return files;
}

Outcome run_in(const fs::path& cwd, std::vector<std::string> args) {
  return e2e::vorlix_after("exec timeout 120 ", cwd, e2e::cat(std::move(args), e2e::kGitFacts),
                           {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A checkout whose user has an executable pre-commit hook, an untracked
// executable and a `.env`, a link to the hooks folder, a linked work tree
// (whose `.git` is a file naming its git folder), a nested repository whose
// git folder lies beside it (`sub/.git` names `gd`) and a bare repository.
class TreeArtifacts : public ::testing::Test {
 protected:
  TreeArtifacts() {
    checkout(co());
    write_mode(co() / ".git/hooks/pre-commit", "#!/bin/sh\nexec true\n", 0755);
    write_mode(co() / ".venv/bin/pytest", "#!/bin/sh\nexec python3 -m pytest \"$@\"\n", 0755);
    write_mode(co() / ".env", "SECRET=1\n", 0600);
    fs::create_directory_symlink(".git/hooks", co() / "hooks");
    e2e::git_in(co(), {"worktree", "add", "-q", (scratch_ / "wt").string()});
    e2e::git_in(co(), {"init", "-q", "--separate-git-dir=gd", "sub"});
    e2e::git_in(co(), {"init", "-q", "--bare", "vendor/bare"});
    fs::create_directories(scratch_ / "elsewhere");
  }

  fs::path co() const { return scratch_ / "co"; }

  e2e::Scratch scratch_;
};

// A checkout's own configuration names the hook, git's `config` and `HEAD`,
// the worktree's `.git` file, a place in the git folder through a link, an
// untracked executable or `.env`: the run ends before the analysis with an
// error naming the path, and every file is as it was, bytes and mode.
TEST_F(TreeArtifacts, ACheckoutsConfigurationLeavesTheGitFolderAndTheUsersFilesAsTheyWere) {
  const struct {
    const char* kind;
    const char* path;  // "@CO@" stands for the checkout's absolute path
    const char* from;  // "co", "wt", "elsewhere" or "/"
    bool manifest;     // in Cargo.toml's [package.metadata.vorlix]
    const char* reason;
  } cases[] = {
      {"json", ".git/hooks/pre-commit", "co", false, "inside the git folder"},
      {"json", ".git/hooks/pre-commit", "co", true, "inside the git folder"},
      {"html", "@CO@/.git/hooks/pre-commit", "elsewhere", false, "inside the git folder"},
      {"sarif", "@CO@/.git/config", "/", false, "inside the git folder"},
      {"codequality", ".git/HEAD", "co", true, "inside the git folder"},
      {"json", "hooks/pre-commit", "co", false, "inside the git folder"},
      {"json", "@CO@/hooks/fresh.json", "/", false, "inside the git folder"},
      {"json", ".git", "wt", false, "inside the git folder"},
      // A git folder known by what it holds, though no `.git` on the way or
      // above names it.
      {"json", "gd/hooks/post-checkout", "co", false, "inside the git folder @CO@/gd, "},
      {"html", "gd/info/attributes", "co", true, "inside the git folder @CO@/gd, "},
      {"sarif", "gd/x.json", "co", false, "inside the git folder @CO@/gd, "},
      {"codequality", "gd/new/deeper/x.json", "co", false, "inside the git folder @CO@/gd, "},
      {"json", "@CO@/gd/hooks/post-checkout", "elsewhere", false, "inside the git folder @CO@/gd, "},
      {"html", "@CO@/gd/info/attributes", "/", false, "inside the git folder @CO@/gd, "},
      {"json", "@CO@/gd/x.json", "/", true, "inside the git folder @CO@/gd, "},
      {"sarif", "@CO@/gd/x.json", "elsewhere", false, "inside the git folder @CO@/gd, "},
      {"json", "vendor/bare/hooks/post-update", "co", false, "inside the git folder @CO@/vendor/bare, "},
      {"json", ".venv/bin/pytest", "co", false, "names an existing file"},
      {"html", "@CO@/.env", "elsewhere", false, "names an existing file"},
      {"sarif", ".env", "co", true, "names an existing file"},
      {"json", "setup.py", "co", false, "names an existing file"},
  };
  const auto as_made = files_and_modes(co());
  const auto wt_as_made = files_and_modes(scratch_ / "wt");
  for (const auto& c : cases) {
    const fs::path tree = std::string(c.from) == "wt" ? scratch_ / "wt" : co();
    const std::string path = replaced(c.path, "@CO@", co().string());
    const std::string table = std::string(c.manifest ? "package.metadata.vorlix." : "") + "output." + c.kind;
    const std::string settings = "[" + table + "]\npath = \"" + path + "\"\nenabled = true\n";
    const fs::path config = tree / (c.manifest ? "Cargo.toml" : "vorlix.toml");
    e2e::write(config, c.manifest ? "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[package.metadata.vorlix]\n"
                                    "version = \"5.0\"\n" + settings
                                  : "version = \"5.0\"\n" + settings);
    const fs::path cwd = std::string(c.from) == "co" || std::string(c.from) == "wt" ? tree
                         : std::string(c.from) == "/"                             ? fs::path("/")
                                                                                  : scratch_ / "elsewhere";
    const Outcome run = run_in(cwd, {"report", tree.string(), "--plugins", "python", "--output.mode", "verbose"});
    const std::string what = std::string(c.kind) + " " + path + " from " + c.from;
    EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
    const std::string named = "error: configuration error: [output." + std::string(c.kind) + "] path \"" + path +
                              "\" from " + config.string() + (c.manifest ? "#metadata.vorlix" : "");
    EXPECT_NE(run.err.find(named), std::string::npos) << what << "\n" << run.err;
    EXPECT_NE(run.err.find(replaced(c.reason, "@CO@", co().string())), std::string::npos) << what << "\n" << run.err;
    // Refused before anything is parsed.
    EXPECT_EQ(run.err.find("] analysed: "), std::string::npos) << what << "\n" << run.err;
    fs::remove(config);
    EXPECT_EQ(files_and_modes(co()), as_made) << what;
    EXPECT_EQ(files_and_modes(scratch_ / "wt"), wt_as_made) << what;
    EXPECT_FALSE(fs::exists(co() / ".git/hooks/fresh.json")) << what;
    EXPECT_FALSE(fs::exists(co() / "gd/new")) << what;
  }
}

// Fixed artifact paths of a checkout's configuration: the second report
// replaces what the first wrote, and an artifact made executable meanwhile
// comes back without its execute bits. The user's `--config` file keeps its
// freedom, but for the execute bits. (A limit of 0 gives the Code Quality
// report an issue: an empty one is no report of this program's alone.)
TEST_F(TreeArtifacts, ASecondReportReplacesTheArtifactsOfTheFirst) {
  e2e::write(co() / "vorlix.toml", "version = \"5.0\"\n[plugins.base.rules.thresholds.file]\nsloc = 0\n"
                                   "[output.json]\npath = \"reports/latest.json\"\n"
                                   "[output.html]\npath = \"reports/latest.html\"\n[output.sarif]\n"
                                   "path = \"reports/latest.sarif\"\nenabled = true\n[output.codequality]\n"
                                   "path = \"reports/cq.json\"\nenabled = true\n[output.scorecard]\n"
                                   "path = \"reports/card.txt\"\n");
  const std::vector<std::string> report = {"report", "--plugins", "python", "--output.scorecard"};
  const Outcome first = run_in(co(), report);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> artifacts = {"latest.json", "latest.html", "latest.sarif", "cq.json", "card.txt"};
  for (const std::string& name : artifacts) {
    ASSERT_TRUE(fs::is_regular_file(co() / "reports" / name)) << name;
    ::chmod((co() / "reports" / name).c_str(), 0755);
  }
  e2e::write(co() / "a.py", "import os\nimport sys\n");
  const Outcome second = run_in(co(), report);
  ASSERT_EQ(second.status, 0) << second.err;
  for (const std::string& name : artifacts) {
    EXPECT_EQ(mode_of(co() / "reports" / name) & 07111, 0u) << name;
    EXPECT_NE(second.err.find("report=reports/" + name), std::string::npos) << name << "\n" << second.err;
  }
  EXPECT_NE(e2e::read(co() / "reports/latest.json").find("\"sys\""), std::string::npos);
  EXPECT_EQ(mode_of(co() / ".git/hooks/pre-commit"), 0755u);

  // The user's own file may name the hook: it is written, not executable.
  e2e::write(scratch_ / "mine.toml", "version = \"5.0\"\n[output.json]\npath = \"" +
                                         (co() / ".git/hooks/pre-commit").string() + "\"\n");
  const Outcome mine = run_in(scratch_.path(), {"report", co().string(), "--plugins", "python", "--config", "mine.toml",
                                         "--output.html.path", "/dev/null"});
  ASSERT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(mode_of(co() / ".git/hooks/pre-commit"), 0644u);
  EXPECT_TRUE(e2e::read(co() / ".git/hooks/pre-commit").starts_with("{\n  \"command\": \"vorlix report"));
}

// Another tool's report where a checkout's configuration names its own is
// left as it is, and the run ends before the analysis: one of the same
// format, even pretty-printed as this program prints, carries no mark of
// this program (a Code Quality fingerprint of a language, the check name
// and the place; a snapshot's version of this program; the scorecard of a
// language of this program's). An empty Code Quality report tells no
// writer, but holds nothing to lose: any report takes its place. A report
// this program wrote there is replaced.
TEST_F(TreeArtifacts, AnotherToolsReportIsNotReplaced) {
  const std::string other_cq =
      "[\n  {\n    \"check_name\": \"no-unused-vars\",\n    \"description\": \"'x' is assigned a value but never "
      "used.\",\n    \"fingerprint\": \"7815696ecbf1c96e6894b779456d330e\",\n    \"location\": {\n      \"lines\": "
      "{\n        \"begin\": 3\n      },\n      \"path\": \"src/a.js\"\n    },\n    \"severity\": \"major\"\n  }\n]\n";
  const struct {
    const char* kind;
    const char* file;
    std::string text;
    const char* reason;
  } cases[] = {
      {"codequality", "gl-code-quality-report.json", other_cq, "holds no Code Quality report of this program"},
      {"json", "build.json", "{\n  \"command\": \"make all\",\n  \"workspace\": \"/src\"\n}\n",
       "holds no JSON snapshot of this program"},
      {"scorecard", "card.txt", "scorecard  (team, 4 files)\n\nNo threshold breaches for the selected severity.\n",
       "holds no scorecard of this program"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.kind) + " " + c.text.substr(0, 20);
    e2e::write(co() / c.file, c.text);
    e2e::write(co() / "vorlix.toml", "version = \"5.0\"\n[output." + std::string(c.kind) + "]\npath = \"" + c.file +
                                         "\"\nenabled = true\n");
    const Outcome run = run_in(co(), {"report", "--plugins", "python", "--output.mode", "verbose",
                                      std::string("--output.") + c.kind});
    EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
    EXPECT_NE(run.err.find("error: configuration error: [output." + std::string(c.kind) + "] path \"" + c.file +
                           "\" from " + (co() / "vorlix.toml").string() + " names an existing file that " +
                           c.reason),
              std::string::npos)
        << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("] analysed: "), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(e2e::read(co() / c.file), c.text) << what;
  }

  // An empty array holds nothing to lose: the next report replaces it,
  // whoever wrote it, with findings or without. A clean run's report, then
  // one that finds something, as a gate meets them in a kept workspace.
  const std::string no_limit = "version = \"5.0\"\n[output.codequality]\npath = \"gl-code-quality-report.json\"\n";
  const std::string limit = "version = \"5.0\"\n[plugins.base.rules.thresholds.file]\nsloc = 0\n"
                            "[output.codequality]\npath = \"gl-code-quality-report.json\"\n";
  for (const std::string empty : {"[]\n", "[]", "  []\n\n"}) {
    e2e::write(co() / "gl-code-quality-report.json", empty);
    e2e::write(co() / "vorlix.toml", no_limit);
    const Outcome clean = run_in(co(), {"report", "--plugins", "python", "--output.codequality"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(e2e::read(co() / "gl-code-quality-report.json"), "[]\n");
    e2e::write(co() / "vorlix.toml", limit);
    const Outcome found = run_in(co(), {"report", "--plugins", "python", "--output.codequality"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(e2e::read(co() / "gl-code-quality-report.json").find("\"fingerprint\": \"python:threshold.file.sloc:"),
              std::string::npos)
        << found.err;
    // Another tool's empty report gives way too.
    e2e::write(co() / "gl-code-quality-report.json", empty);
    const Outcome over_other = run_in(co(), {"report", "--plugins", "python", "--output.codequality"});
    EXPECT_EQ(over_other.status, 0) << over_other.err;
    EXPECT_NE(e2e::read(co() / "gl-code-quality-report.json").find("\"check_name\": \"threshold.file.sloc\""),
              std::string::npos);
  }

  // This program's own report, with an issue, is replaced by the next.
  e2e::write(co() / "vorlix.toml", limit);
  fs::remove(co() / "gl-code-quality-report.json");
  for (int run = 0; run < 2; ++run) {
    const Outcome ran = run_in(co(), {"report", "--plugins", "python", "--output.codequality"});
    ASSERT_EQ(ran.status, 0) << ran.err;
  }
  EXPECT_NE(e2e::read(co() / "gl-code-quality-report.json").find("\"fingerprint\": \"python:threshold.file.sloc:"),
            std::string::npos);
}

// Two file names that differ only in bytes that are no UTF-8 read as one
// once repaired: the second is left out with one warning naming both, and
// the run goes on. A lone such name is the SARIF uri by its bytes.
TEST(CheckoutNames, TwinNamesAreAnalysedWithOneWarning) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  checkout(co, {{"setup.py", ""}, {"bad\xfex.py", "x = 1\n"}, {"bad\xffx.py", "y = 2\n"}});
  for (const char* command : {"report", "check"}) {
    const Outcome run = run_in(co, {command, ".", "--output.html.path", "/dev/null", "--output.json.path", "-"});
    const Outcome ran = std::string(command) == "check" ? run_in(co, {"check", "."}) : run;
    EXPECT_EQ(ran.status, 0) << command << "\n" << ran.err;
    const std::string warning = "⚠ bad\\xffx.py is left out: its name reads as that of bad\\xfex.py (bad\xef\xbf\xbdx.py)";
    const std::size_t at = ran.err.find(warning);
    EXPECT_NE(at, std::string::npos) << command << "\n" << ran.err;
    EXPECT_EQ(ran.err.find("is left out", at + warning.size()), std::string::npos) << command << "\n" << ran.err;
    EXPECT_EQ(ran.err.find("more than one language"), std::string::npos) << ran.err;
  }
  fs::remove(co / "bad\xffx.py");
  const Outcome sarif = run_in(co, {"check", ".", "--threshold", "file.sloc=0", "--output-format", "sarif"});
  EXPECT_EQ(sarif.status, 1) << sarif.err;
  EXPECT_NE(sarif.out.find("\"uri\": \"bad%FEx.py\""), std::string::npos) << sarif.out;
  EXPECT_EQ(sarif.out.find("%EF%BF%BD"), std::string::npos) << sarif.out;
}

// 16,384 names that all read as one once repaired (each of two bytes
// that are no UTF-8 takes 128 values) leave out 16,383 files: the first
// five are named, the rest counted in one line, not one line each.
TEST(CheckoutNames, ThousandsOfTwinNamesGiveAHandfulOfLines) {
  e2e::Scratch scratch;
  e2e::write(scratch / "setup.py", "");
  std::string name = "f?_?.py";
  for (int first = 0x80; first <= 0xff; ++first) {
    for (int second = 0x80; second <= 0xff; ++second) {
      name[1] = static_cast<char>(first);
      name[3] = static_cast<char>(second);
      e2e::write(scratch / name, "x = 1\n");
    }
  }
  const Outcome ran = e2e::vorlix(scratch.path(), e2e::cat({"check", "."}, e2e::kGitFacts));
  EXPECT_EQ(ran.status, 0) << ran.err.substr(0, 2000);
  // Six warnings and the closing line.
  EXPECT_EQ(e2e::occurrences(ran.err, "⚠"), 6U) << ran.err.substr(0, 2000);
  EXPECT_EQ(e2e::occurrences(ran.err, "\n"), 7U) << ran.err.substr(0, 2000);
  EXPECT_EQ(e2e::occurrences(ran.err, " is left out: its name reads as that of f\\x80_\\x80.py (f\ufffd_\ufffd.py) "
                                      "once its bytes that are no UTF-8 are repaired\n"),
            5U)
      << ran.err;
  EXPECT_NE(ran.err.find("⚠ f\\x80_\\x81.py is left out"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("⚠ 16378 more files are left out: each name reads as that of another once its bytes that "
                         "are no UTF-8 are repaired\n"),
            std::string::npos)
      << ran.err;
}

// An annotation names its file exactly, in the workflow command's encoding;
// its message shows the name escaped.
TEST(CheckoutNames, GithubAnnotationsNameTheFileExactly) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  checkout(co, {{"setup.py", ""}, {"evil\u202ecod.py", "x = 1\n"}, {"a:b,c%.py", "y = 2\n"}});
  const Outcome run = run_in(co, {"check", ".", "--threshold", "file.sloc=0", "--output-format", "github"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("::error file=evil\u202ecod.py,line=1,title=vorlix threshold.file.sloc (files)::{target}/"
                         "evil\\u{202e}cod.py: "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("::error file=a%3Ab%2Cc%25.py,line=1,title=vorlix threshold.file.sloc (files)::{target}/"
                         "a:b,c%25.py: "),
            std::string::npos)
      << run.out;
}

// A metric named with a right-to-left override and a zero-width space in a
// checkout's configuration is refused, named escaped, before anything runs.
TEST(CheckoutNames, AHiddenCharacterInANameIsRefused) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  checkout(co);
  e2e::write(co / "vorlix.toml", "version = \"5.0\"\n[plugins.base.metrics.\"ev\\u202eil\\u200b<b>\"]\n"
                                 "formula_cel = \"sloc\"\n");
  for (const char* command : {"report", "check"}) {
    const Outcome run = run_in(co, {command});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("error: configuration error: the metric name \"ev\\u{202e}il\\u{200b}<b>\" under "
                           "[plugins.base.metrics] holds a control, format or other hidden character"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("\u202e"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
