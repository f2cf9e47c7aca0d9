// The ignore rules of the folders above an analysed folder of a checkout:
// a package's run and the checkout's run analyse what `git ls-files -co
// --exclude-standard` lists in their folder, from wherever they are
// started.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;
using Listed = std::set<std::string>;

// The Python files `git ls-files -co --exclude-standard ARGS…` lists in
// `dir`, relative to it: every name the checkout below holds is a regular
// file.
Listed listed_by_git_above(const fs::path& dir, const std::vector<std::string>& args = {}) {
  auto run = process::run(process::Command{
      "git", e2e::cat({"ls-files", "-z", "--cached", "--others", "--exclude-standard"}, args), dir, {}});
  EXPECT_TRUE(run.ok() && run->status.success()) << (run.ok() ? run->err : run.error().message());
  Listed out;
  if (!run.ok()) return out;
  std::string_view rest = run->out;
  while (!rest.empty()) {
    const std::string_view path = rest.substr(0, rest.find('\0'));
    if (path.ends_with(".py")) out.emplace(path);
    rest.remove_prefix(std::min(rest.size(), path.size() + 1));
  }
  return out;
}

// The files the Python run of `analysed` reports, relative to it, and what
// it logged (the page is written nowhere: a run from "/" would write it
// there).
struct Analysed {
  Listed files;
  std::string err;
};
Analysed analysed_above(const fs::path& cwd, const std::string& analysed) {
  const e2e::Outcome ran =
      e2e::vorlix(cwd, e2e::cat({"report", analysed, "--plugins", "python", "--output.json.path", "-",
                                 "--output.html.path", "/dev/null"},
                                e2e::kGitFacts));
  EXPECT_EQ(ran.status, 0) << ran.err;
  Analysed out{{}, ran.err};
  if (ran.status != 0) return out;
  const jsonio::Value snapshot = jsonio::Value::parse(ran.out);
  const std::string target = "{target}/";
  for (const jsonio::Value& node : snapshot["languages"]["python"]["graphs"]["files"]["nodes"]) {
    const std::string id = node["id"].get<std::string>();
    if (id.starts_with(target)) out.files.insert(id.substr(target.size()));
  }
  return out;
}

// A checkout whose top and middle folders hold ignore files: a folder
// pattern and a glob of the top's file apply at every depth, its anchored
// pattern from the top, a pattern with a "/" inside from the folder of its
// own file; a negation in the lower file keeps a file again, but not one
// whose folder the top's file leaves out; a file git tracks stays whatever
// the rules say. Each folder analyses what git lists there, run from the
// folder, from another one and from "/".
TEST(WalkRulesAbove, AFolderOfACheckoutAnalysesWhatGitListsThere) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  e2e::committed(co, {{".gitignore", "generated/\n*.gen.py\n/packages/p/x.py\n"},
                      {"setup.py", ""},
                      {"packages/.gitignore", "!keep.gen.py\np/mid/m.py\n!p/generated/back.py\n"},
                      {"packages/p/a.py", "import os\n"}});
  for (const char* file : {"b.gen.py", "keep.gen.py", "x.py", "sub/x.py", "mid/m.py", "q/mid/m.py",
                           "generated/g.py", "generated/back.py", "tracked.gen.py"}) {
    e2e::write(co / "packages/p" / file, "x = 1\n");
  }
  e2e::git_in(co, {"add", "-f", "packages/p/tracked.gen.py"});
  e2e::git_in(co, {"commit", "-q", "-m", "tracked"});

  const Listed in_package = {"a.py", "keep.gen.py", "q/mid/m.py", "sub/x.py", "tracked.gen.py"};
  Listed from_top = {"setup.py"};
  for (const std::string& file : in_package) from_top.insert("packages/p/" + file);
  const fs::path package = co / "packages/p";
  ASSERT_EQ(listed_by_git_above(package), in_package);
  ASSERT_EQ(listed_by_git_above(co), from_top);

  const struct {
    const char* name;
    fs::path cwd;
    std::string analysed;
    const Listed& listed;
  } runs[] = {
      {"the package", package, ".", in_package},
      {"the package, from another folder", scratch.path(), "co/packages/p", in_package},
      {"the package, from /", "/", package.string(), in_package},
      {"the checkout", co, ".", from_top},
      {"the checkout, from another folder", scratch.path(), "co", from_top},
      {"the checkout, from /", "/", co.string(), from_top},
  };
  for (const auto& run : runs) {
    const Analysed found = analysed_above(run.cwd, run.analysed);
    EXPECT_EQ(found.files, run.listed) << run.name;
    EXPECT_EQ(found.err.find("⚠"), std::string::npos) << run.name << "\n" << found.err;
  }

  // A `.git` file of garbage in the middle folder: git, listing the
  // checkout, passes it over, and so does the walk, from the top and from
  // the package. Run in the package, git gives up on it: the files it
  // tracks are asked of git at the top, where it answers, so the package
  // analyses what git lists of it there, from wherever it is started.
  e2e::write(co / "packages/.git", "garbage\n");
  Listed package_from_top;
  for (const std::string& path : listed_by_git_above(co, {"--", "packages/p"})) {
    package_from_top.insert(path.substr(std::string_view("packages/p/").size()));
  }
  ASSERT_EQ(package_from_top, in_package);
  EXPECT_EQ(analysed_above(co, ".").files, from_top);
  for (const auto& run : runs) {
    if (&run.listed != &in_package) continue;
    const Analysed below = analysed_above(run.cwd, run.analysed);
    EXPECT_EQ(below.files, package_from_top) << run.name;
    EXPECT_EQ(e2e::warning_lines(below.err), std::vector<std::string>()) << run.name << "\n" << below.err;
  }
}

}  // namespace
