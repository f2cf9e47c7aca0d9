// Files named from the top of the git checkout that holds the analysed
// folder: the folder's place found from the real folders, and the
// annotations, SARIF and Code Quality that name a package's files from
// that top; a baseline taken of another folder.
#include "cli/check/checkout_prefix.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check/baseline.hpp"
#include "cli/check/codequality.hpp"
#include "cli/check/findings.hpp"
#include "cli/check/sarif.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "platform/json/value.hpp"

namespace {

namespace fs = std::filesystem;
using check_testing::violation;

// A work tree's top as git takes one up: a `.git` folder with a HEAD,
// `objects` and `refs`.
void make_work_tree(const fs::path& top) {
  fs::create_directories(top / ".git/objects");
  fs::create_directories(top / ".git/refs");
  std::ofstream(top / ".git/HEAD") << "ref: refs/heads/main\n";
}

TEST(CheckoutPrefix, ThePlaceBelowTheTopOfTheRealFolders) {
  cli::testing::TempTree tree("checkout-prefix");
  make_work_tree(tree / "repo");
  fs::create_directories(tree / "repo/packages/api/src");
  fs::create_directories(tree / "repo/odd name,%:");
  fs::create_directories(tree / "outside/pkg");
  // A `.git` file of garbage between the top and a folder, which git
  // listing the checkout passes over.
  fs::create_directories(tree / "repo/libs/core");
  std::ofstream(tree / "repo/libs/.git") << "garbage\n";
  // A link from outside to a package, and one inside that leads out.
  fs::create_directory_symlink(tree / "repo/packages/api", tree / "link-to-api");
  fs::create_directory_symlink(tree / "outside", tree / "repo/link-out");
  const struct {
    fs::path dir;
    std::string prefix;
  } cases[] = {
      {tree / "repo", ""},
      {tree / "repo/packages/api", "packages/api"},
      {tree / "repo/packages/api/src", "packages/api/src"},
      {tree / "repo/packages/api/../api/", "packages/api"},
      {tree / "link-to-api", "packages/api"},
      {tree / "repo/link-out/pkg", ""},
      {tree / "repo/odd name,%:", "odd name,%:"},
      {tree / "repo/libs/core", "libs/core"},
      {tree / "outside/pkg", ""},
      {tree / "missing", ""},
      {fs::path(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::check::checkout_prefix(c.dir), c.prefix) << c.dir;
}

TEST(CheckoutPrefix, LocationsNamedFromTheTop) {
  const struct {
    std::string location;
    std::string prefix;
    std::string from_top;
  } cases[] = {
      {"{target}/src/a.py", "", "{target}/src/a.py"},
      {"{target}/src/a.py", "packages/p", "{target}/packages/p/src/a.py"},
      {"", "packages/p", ""},
      {"{target}/", "packages/p", "{target}/"},
      {"{cargo}/serde/lib.rs", "packages/p", "{cargo}/serde/lib.rs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::check::location_from_top(c.location, c.prefix), c.from_top) << c.location << " in " << c.prefix;
  }
  EXPECT_EQ(cli::check::from_checkout_top("", "src/a.py"), "src/a.py");
  EXPECT_EQ(cli::check::from_checkout_top("packages/p", "src/a.py"), "packages/p/src/a.py");
}

// Each format that a code-scanning page reads a file from names it from
// the top of the checkout, in its own encoding; the texts people read keep
// the location as the run names it.
TEST(CheckoutPrefix, FindingsNameTheFileFromTheTop) {
  const struct {
    std::string prefix;
    std::string github;  // the annotation's properties before its title
    std::string uri;
    std::string path;  // Code Quality's, as JSON writes it (bytes that are no UTF-8 repaired)
  } cases[] = {
      {"", "file=src/a.py,line=3,", "src/a.py", "src/a.py"},
      {"packages/p", "file=packages/p/src/a.py,line=3,", "packages/p/src/a.py", "packages/p/src/a.py"},
      {"odd name,%:", "file=odd name%2C%25%3A/src/a.py,line=3,", "odd%20name,%25%3A/src/a.py", "odd name,%:/src/a.py"},
      {"caf\xc3\xa9", "file=caf\xc3\xa9/src/a.py,line=3,", "caf%C3%A9/src/a.py", "caf\xc3\xa9/src/a.py"},
      // A prefix that is no UTF-8, or steers a terminal, names no file in an
      // annotation, as such a file name does not.
      {"bad\xff", "", "bad%FF/src/a.py", "bad\xef\xbf\xbd/src/a.py"},
      {"esc\x1b[2J", "", "esc%1B%5B2J/src/a.py", "esc\x1b[2J/src/a.py"},
  };
  auto v = violation("cycle.mutual", "CYC", "{target}/src/a.py", 2, "mutual cycle");
  v.line = 3;
  const std::vector<graph::Violation> vs = {v};
  for (const auto& c : cases) {
    EXPECT_EQ(cli::check::render_github(vs, {}, c.prefix),
              "::error " + c.github + "title=vorlix cycle.mutual (files)::{target}/src/a.py: mutual cycle\n")
        << c.prefix;
    const jsonio::Value result = cli::check::sarif::result_object(v, {}, c.prefix);
    EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], c.uri) << c.prefix;
    EXPECT_EQ(result["message"]["text"], "{target}/src/a.py: mutual cycle") << c.prefix;
    EXPECT_EQ(result["partialFingerprints"]["vorlixRuleLocation/v1"],
              "python:cycle.mutual:{target}/" + cli::check::from_checkout_top(c.prefix, "src/a.py"))
        << c.prefix;
    const jsonio::Value issues = jsonio::Value::parse(cli::check::codequality::render(vs, c.prefix));
    EXPECT_EQ(issues[0]["location"]["path"], c.path) << c.prefix;
    EXPECT_EQ(issues[0]["fingerprint"], "python:cycle.mutual:{target}/" + c.path) << c.prefix;
    EXPECT_EQ(issues[0]["description"], "{target}/src/a.py: mutual cycle") << c.prefix;
  }
}

// Two packages' files of the same name, each gated in its own folder, get
// fingerprints of their own; a placeless violation keeps its place.
TEST(CheckoutPrefix, PackagesDoNotShareFingerprints) {
  const auto v = violation("threshold.file.sloc", "SIZ", "{target}/src/lib.py", 1.5, "too long");
  const std::vector<graph::Violation> vs = {v};
  const jsonio::Value p = jsonio::Value::parse(cli::check::codequality::render(vs, "packages/p"));
  const jsonio::Value q = jsonio::Value::parse(cli::check::codequality::render(vs, "packages/q"));
  EXPECT_NE(p[0]["fingerprint"], q[0]["fingerprint"]);
  EXPECT_NE(cli::check::sarif::result_object(v, {}, "packages/p")["partialFingerprints"],
            cli::check::sarif::result_object(v, {}, "packages/q")["partialFingerprints"]);

  const auto placeless = violation("check.bad", "LNT", "", 1, "check `bad`: invalid");
  const jsonio::Value none = jsonio::Value::parse(cli::check::codequality::render({&placeless, 1}, "packages/p"));
  EXPECT_EQ(none[0]["location"]["path"], "");
  EXPECT_EQ(none[0]["fingerprint"], "python:check.bad:");
  EXPECT_EQ(cli::check::render_github({&placeless, 1}, {}, "packages/p"),
            "::error title=vorlix check.bad (files)::check `bad`: invalid\n");
  EXPECT_FALSE(cli::check::sarif::result_object(placeless, {}, "packages/p").contains("locations"));
}

// A snapshot of `target` whose "files" level holds `files` (paths below
// it) and an external node.
graph::Snapshot folder_snapshot(std::string target, const std::vector<std::string>& files) {
  graph::LevelGraph level;
  for (const std::string& file : files) level.nodes.push_back(check_testing::file_node("{target}/" + file));
  level.nodes.push_back(check_testing::file_node("ext:os", {}, "external"));
  graph::Snapshot snapshot;
  snapshot.target = std::move(target);
  if (!files.empty()) snapshot.languages.emplace("python", check_testing::language_with(std::move(level)));
  return snapshot;
}

// Whether a baseline is this folder's past is judged by the files it holds
// below its folder, wherever it was taken; where neither can tell, by
// the folders' paths.
TEST(BaselineFolder, ABaselineOfAnotherFolderIsSaid) {
  const std::vector<std::string> package = {"src/a.py", "src/b.py", "src/c.py", "src/d.py", "tests/t.py"};
  // The same package a few commits on: one file gone, two new.
  const std::vector<std::string> package_later = {"src/a.py", "src/b.py", "src/c.py", "src/e.py", "src/f.py",
                                                  "tests/t.py"};
  // The same package grown far past what it was, and one that lost most of
  // its files since.
  std::vector<std::string> package_grown = package;
  for (int i = 0; i < 40; ++i) package_grown.push_back("src/new" + std::to_string(i) + ".py");
  const std::vector<std::string> package_shrunk = {"src/a.py", "src/z.py"};
  // The repository's top: this package, another and a file of its own.
  std::vector<std::string> root = {"setup.py", "src/a.py"};
  for (const std::string& file : package) root.push_back("packages/p/" + file);
  for (const std::string& file : package) root.push_back("packages/q/" + file);
  // A sibling package sharing two common names.
  const std::vector<std::string> sibling = {"src/a.py", "src/b.py", "src/x.py", "src/y.py", "src/z.py"};
  const std::vector<std::string> below = {"a.py", "b.py", "c.py", "d.py"};

  const std::string here = "/ci/build/repo/packages/p";
  const struct {
    const char* what;
    std::string baseline_target;
    std::vector<std::string> baseline_files;
    std::vector<std::string> files;  // this run's, of `here`
    bool said;
  } cases[] = {
      {"this folder, here", here, package, package, false},
      {"this folder of another clone", "/home/dev/clone/packages/p", package, package, false},
      {"this folder of another clone, commits apart", "/home/dev/clone/packages/p", package, package_later, false},
      {"this folder before it grew", "/home/dev/clone/packages/p", package, package_grown, false},
      {"this folder before it shrank", "/home/dev/clone/packages/p", package, package_shrunk, false},
      {"this folder here, though it holds other files now", here, package, sibling, false},
      {"the repository's top", "/home/dev/clone", root, package, true},
      {"the repository's top, here", "/ci/build/repo", root, package, true},
      {"a package's, given to the top", "/home/dev/clone/packages/p", package, root, true},
      {"a sibling package", "/home/dev/clone/packages/q", sibling, package, true},
      {"a folder below this one", "/home/dev/clone/packages/p/src", below, package, true},
      // Nothing to judge by what they hold: by the folders' paths.
      {"an empty baseline of another folder", "/home/dev/clone", {}, package, true},
      {"an empty baseline of this folder", here, {}, package, false},
      {"an empty run", "/home/dev/clone/packages/p", package, {}, true},
      {"a baseline that names no folder", "", package, sibling, false},
  };
  for (const auto& c : cases) {
    const auto warning = cli::check::other_folder_warning(folder_snapshot(c.baseline_target, c.baseline_files),
                                                          folder_snapshot(here, c.files));
    EXPECT_EQ(warning.has_value(), c.said) << c.what;
  }

  EXPECT_EQ(cli::check::other_folder_warning(folder_snapshot("/work/repo", root),
                                             folder_snapshot("/work/repo/core", package)),
            "⚠ the baseline analysed '/work/repo', not '/work/repo/core': its violations are compared with this "
            "folder's as if they were its past; gate each folder against a baseline taken of that folder");
  const auto escaped =
      cli::check::other_folder_warning(folder_snapshot("/work/a\x1b[2J", root), folder_snapshot("/work/b", package));
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->find('\x1b'), std::string::npos) << *escaped;
}

}  // namespace
