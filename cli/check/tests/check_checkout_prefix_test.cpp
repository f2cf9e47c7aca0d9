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
#include "platform/text/utf8.hpp"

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
      // annotation, as such a file name does not; nor in Code Quality, whose
      // path is text.
      {"bad\xff", "", "bad%FF/src/a.py", ""},
      {"esc\x1b[2J", "", "esc%1B%5B2J/src/a.py", "esc\x1b[2J/src/a.py"},
  };
  auto v = violation("cycle.mutual", "CYC", "{target}/src/a.py", 2, "mutual cycle");
  v.line = 3;
  const std::vector<graph::Violation> vs = {v};
  for (const auto& c : cases) {
    EXPECT_EQ(check_testing::github_text(vs, {}, c.prefix),
              "::error " + c.github + "title=vorlix cycle.mutual (files)::{target}/src/a.py: mutual cycle\n")
        << c.prefix;
    const jsonio::Value result = cli::check::sarif::result_object(v, {}, c.prefix);
    EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], c.uri) << c.prefix;
    EXPECT_EQ(result["message"]["text"], "{target}/src/a.py: mutual cycle") << c.prefix;
    EXPECT_EQ(result["partialFingerprints"]["vorlixRuleLocation/v1"],
              "python:cycle.mutual:{target}/" + cli::check::from_checkout_top(c.prefix, "src/a.py"))
        << c.prefix;
    const jsonio::Value issues = jsonio::Value::parse(check_testing::codequality_text(vs, c.prefix));
    EXPECT_EQ(issues[0]["location"]["path"], c.path) << c.prefix;
    EXPECT_EQ(issues[0]["fingerprint"],
              jsonio::Value(text::repair_utf8("python:cycle.mutual:{target}/" +
                                              cli::check::from_checkout_top(c.prefix, "src/a.py"))))
        << c.prefix;
    EXPECT_EQ(issues[0]["description"], "{target}/src/a.py: mutual cycle") << c.prefix;
  }
}

// A place is used only where it is a plain path below the top of the
// checkout, whichever way a separator is read: the cases the report page's
// links are tested with too.
TEST(CheckoutPrefix, PlainPlacesBelowTheTop) {
  std::ifstream in(std::string(VORLIX_SOURCE_DIR) + "/cli/check/tests/checkout_place_cases.txt", std::ios::binary);
  ASSERT_TRUE(in.good()) << "checkout_place_cases.txt not found";
  std::size_t cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    ASSERT_NE(second, std::string::npos) << line;
    const std::string verdict = line.substr(0, tab);
    ASSERT_TRUE(verdict == "plain" || verdict == "refused") << line;
    const std::optional<std::string> place = cli::check::prefix_from_record(line.substr(second + 1));
    ASSERT_TRUE(place) << line;
    EXPECT_EQ(cli::check::plain_prefix(*place), verdict == "plain") << line;
    ++cases;
  }
  EXPECT_GT(cases, 20u);
}

// The bytes of a place that is no UTF-8 are recorded as ASCII and read
// back as they were; a record that is not one reads as nothing.
TEST(CheckoutPrefix, RecordedBytesReadBack) {
  const struct {
    std::string bytes;
    std::string record;
  } cases[] = {
      {"\xff\xfe-bad", "%FF%FE-bad"},
      {"packages/\xff 100%", "packages/%FF%20100%25"},
      {std::string("a\0\x7f\x80", 4), "a%00%7F%80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::check::prefix_record(c.bytes), c.record) << c.record;
    EXPECT_EQ(cli::check::prefix_from_record(c.record), c.bytes) << c.record;
  }
  EXPECT_EQ(cli::check::prefix_from_record("%ff%2e"), "\xff.");
  for (const char* record : {"%", "%F", "%FG", "a%zz", "a b", "caf\xc3\xa9", "a\x01"}) {
    EXPECT_EQ(cli::check::prefix_from_record(record), std::nullopt) << record;
  }
}

// A snapshot with the given git facts' place (`prefix_bytes` too where
// given).
graph::Snapshot placed_snapshot(std::string prefix, std::string bytes = {}) {
  graph::Snapshot snapshot;
  snapshot.target = "/work/repo/app";
  snapshot.git = graph::GitInfo{"main", "abc", 0, std::nullopt, std::move(prefix), std::move(bytes)};
  return snapshot;
}

// A snapshot read back names its files from the place it records where
// that is a plain path below the top, its bytes read back where it has
// them; else from its folder, with one warning that names the place as
// every shown text is named.
TEST(CheckoutPrefix, ARecordedPlaceIsUsedOnlyWherePlain) {
  const struct {
    std::string prefix;
    std::string bytes;
    std::string used;
    bool refused;
  } cases[] = {
      {"packages/p", "", "packages/p", false},
      {"", "", "", false},
      {"\xef\xbf\xbd\xef\xbf\xbd-bad", "%FF%FE-bad", "\xff\xfe-bad", false},
      {"../../../../evil/x/blob/m", "", "", true},
      {"../..", "", "", true},
      {"/abs", "", "", true},
      {"a/../b", "", "", true},
      {"a//b", "", "", true},
      {"./a", "", "", true},
      {"a\x1b[2J", "", "", true},
      {"packages/p", "%2E%2E/evil", "", true},
      {"packages/p", "%zz", "", true},
  };
  for (const auto& c : cases) {
    const cli::check::CheckoutPlace place = cli::check::checkout_place({}, placed_snapshot(c.prefix, c.bytes));
    EXPECT_EQ(place.prefix, c.used) << c.prefix << " " << c.bytes;
    EXPECT_EQ(place.refused.has_value(), c.refused) << c.prefix << " " << c.bytes;
  }
  graph::Snapshot placeless = placed_snapshot("");
  placeless.git.reset();
  EXPECT_EQ(cli::check::checkout_place({}, placeless).prefix, "");
  EXPECT_FALSE(cli::check::checkout_place({}, placeless).refused);

  EXPECT_EQ(cli::check::checkout_place({}, placed_snapshot("../../evil\x1b[2J\xff")).refused,
            "⚠ the snapshot records its folder's place in its git checkout as '../../evil\\x1b[2J\\xff', which is "
            "no plain path below the checkout's top: it is not used, and files are named from the analysed folder");
  EXPECT_EQ(cli::check::checkout_place({}, placed_snapshot("p", "%zz\n")).refused,
            "⚠ the snapshot records the bytes of its folder's place in its git checkout as '%zz\\n', which is no "
            "percent-encoded text: it is not used, and files are named from the analysed folder");
  const std::string long_place = "../" + std::string(5000, 'x');
  EXPECT_LT(cli::check::checkout_place({}, placed_snapshot(long_place)).refused->size(), 500u);
}

// A place found from the real folders is judged as a recorded one: a
// folder whose name holds a control character is not used either, and a
// run that analyses it says so; a snapshot given with the tree is not read.
TEST(CheckoutPrefix, AFoundPlaceIsJudgedAlike) {
  cli::testing::TempTree tree("checkout-found");
  make_work_tree(tree / "repo");
  fs::create_directories(tree / "repo/esc\x1b[2J/pkg");
  fs::create_directories(tree / "repo/packages/p");
  const graph::Snapshot recorded = placed_snapshot("../../evil");
  const cli::check::CheckoutPlace plain = cli::check::checkout_place(tree / "repo/packages/p", recorded);
  EXPECT_EQ(plain.prefix, "packages/p");
  EXPECT_FALSE(plain.refused);
  const cli::check::CheckoutPlace odd = cli::check::checkout_place(tree / "repo/esc\x1b[2J/pkg", recorded);
  EXPECT_EQ(odd.prefix, "");
  EXPECT_EQ(odd.refused, "⚠ the analysed folder stands at 'esc\\x1b[2J/pkg' in its git checkout, which is no plain "
                         "path below the checkout's top: it is not used, and files are named from the analysed folder");
}

// A file is named where its path from the top is known to the byte: in a
// format that holds bytes (SARIF's uri), as they are; in one that holds
// text (an annotation, Code Quality's path), only where they are UTF-8.
// A path holding U+FFFD that nothing tells from a repaired byte (a snapshot
// read back, a place an older build recorded repaired) names no file.
TEST(CheckoutPrefix, FilesAreNamedOnlyByTheirOwnBytes) {
  cli::testing::TempTree tree("checkout-bytes");
  tree.write("bad\xff.py", "");
  tree.write("real\xef\xbf\xbd.py", "");
  const std::string fffd = "\xef\xbf\xbd";
  const struct {
    std::string prefix;
    std::string relative;
    bool in_tree;
    std::string github;  // the annotation's file, or "" for none
    std::string uri;     // "" for no location
    std::string path;    // Code Quality's
  } cases[] = {
      {"p", "a.py", false, "p/a.py", "p/a.py", "p/a.py"},
      {"\xff\xfe-bad", "a.py", false, "", "%FF%FE-bad/a.py", ""},
      {fffd + fffd + "-bad", "a.py", false, "", "", ""},
      {"p", "bad" + fffd + ".py", true, "", "p/bad%FF.py", ""},
      {"p", "real" + fffd + ".py", true, "p/real" + fffd + ".py", "p/real%EF%BF%BD.py", "p/real" + fffd + ".py"},
      {"p", "bad" + fffd + ".py", false, "", "", ""},
  };
  for (const auto& c : cases) {
    const std::filesystem::path root = c.in_tree ? tree.root() : std::filesystem::path();
    const std::string what = c.prefix + " / " + c.relative + (c.in_tree ? " in the tree" : "");
    const auto v = violation("check.x", "LNT", "{target}/" + c.relative, 1, "m");
    const std::vector<graph::Violation> vs = {v};
    const std::string github = check_testing::github_text(vs, root, c.prefix);
    if (c.github.empty()) EXPECT_EQ(github.find("file="), std::string::npos) << what << ": " << github;
    else EXPECT_NE(github.find("file=" + c.github + ","), std::string::npos) << what << ": " << github;
    const jsonio::Value result = cli::check::sarif::result_object(v, root, c.prefix);
    if (c.uri.empty()) EXPECT_FALSE(result.contains("locations")) << what;
    else EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], c.uri) << what;
    const std::string quality = check_testing::codequality_text(vs, c.prefix, root);
    const jsonio::Value issues = jsonio::Value::parse(quality);
    EXPECT_EQ(issues[0]["location"]["path"], c.path) << what;
    EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), quality);
  }
}

// Two packages' files of the same name, each gated in its own folder, get
// fingerprints of their own; a placeless violation keeps its place.
TEST(CheckoutPrefix, PackagesDoNotShareFingerprints) {
  const auto v = violation("threshold.file.sloc", "SIZ", "{target}/src/lib.py", 1.5, "too long");
  const std::vector<graph::Violation> vs = {v};
  const jsonio::Value p = jsonio::Value::parse(check_testing::codequality_text(vs, "packages/p"));
  const jsonio::Value q = jsonio::Value::parse(check_testing::codequality_text(vs, "packages/q"));
  EXPECT_NE(p[0]["fingerprint"], q[0]["fingerprint"]);
  EXPECT_NE(cli::check::sarif::result_object(v, {}, "packages/p")["partialFingerprints"],
            cli::check::sarif::result_object(v, {}, "packages/q")["partialFingerprints"]);

  const auto placeless = violation("check.bad", "LNT", "", 1, "check `bad`: invalid");
  const jsonio::Value none = jsonio::Value::parse(check_testing::codequality_text({&placeless, 1}, "packages/p"));
  EXPECT_EQ(none[0]["location"]["path"], "");
  EXPECT_EQ(none[0]["fingerprint"], "python:check.bad:");
  EXPECT_EQ(check_testing::github_text({&placeless, 1}, {}, "packages/p"),
            "::error title=vorlix check.bad (files)::check `bad`: invalid\n");
  EXPECT_FALSE(cli::check::sarif::result_object(placeless, {}, "packages/p").contains("locations"));
}

// A snapshot of `target` whose "files" level holds `files` (paths below
// it) and an external node, with git facts that record `place` where
// given.
graph::Snapshot folder_snapshot(std::string target, const std::vector<std::string>& files,
                                std::optional<std::string> place = std::nullopt) {
  graph::LevelGraph level;
  for (const std::string& file : files) level.nodes.push_back(check_testing::file_node("{target}/" + file));
  level.nodes.push_back(check_testing::file_node("ext:os", {}, "external"));
  graph::Snapshot snapshot;
  snapshot.target = std::move(target);
  if (!files.empty()) snapshot.languages.emplace("python", check_testing::language_with(std::move(level)));
  if (place) snapshot.git = graph::GitInfo{"main", "abc", 0, std::nullopt, std::move(*place)};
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

  // Where both record their place in their checkouts, the places decide,
  // whatever files they share; where either records none, the files do.
  const std::vector<std::string> small = {"README.md", "src/index.ts"};
  const std::vector<std::string> small_other = {"README.md", "src/index.ts", "src/other.ts"};
  const struct {
    const char* what;
    std::string baseline_target;
    std::vector<std::string> baseline_files;
    std::optional<std::string> baseline_place;
    std::vector<std::string> files;
    std::optional<std::string> place;
    bool said;
  } placed[] = {
      {"a sibling package sharing its small files", "/ci/repo/packages/b", small_other, "packages/b", small,
       "packages/a", true},
      {"this package of another clone", "/home/dev/clone/packages/a", small_other, "packages/a", small,
       "packages/a", false},
      {"this package of another clone, that shares no file now", "/home/dev/clone/packages/a", sibling,
       "packages/a", package, "packages/a", false},
      {"a sibling's, of bytes that are no UTF-8", "/ci/repo/packages/b", small, "packages/\xef\xbf\xbd",
       small, "packages/a", true},
      {"a sibling's, recorded by an older build", "/ci/repo/packages/b", small_other, "", small, "packages/a",
       false},
      {"a sibling's, without git facts", "/ci/repo/packages/b", small_other, std::nullopt, small, "packages/a",
       false},
      {"the top's, which records no place", "/home/dev/clone", root, "", package, "packages/p", true},
      {"a sibling's, run outside git", "/ci/repo/packages/b", small_other, "packages/b", small, std::nullopt,
       false},
  };
  for (const auto& c : placed) {
    const auto warning = cli::check::other_folder_warning(
        folder_snapshot(c.baseline_target, c.baseline_files, c.baseline_place),
        folder_snapshot("/ci/repo/packages/a", c.files, c.place));
    EXPECT_EQ(warning.has_value(), c.said) << c.what;
  }
  // The same place, one recording its bytes.
  graph::Snapshot bytes = folder_snapshot("/home/dev/clone/p\xff", sibling, "p\xef\xbf\xbd");
  bytes.git->prefix_bytes = "p%FF";
  EXPECT_FALSE(cli::check::other_folder_warning(bytes, folder_snapshot("/ci/p\xff", package, "p\xff")));
  EXPECT_TRUE(cli::check::other_folder_warning(bytes, folder_snapshot("/ci/p\xfe", package, "p\xfe")));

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
