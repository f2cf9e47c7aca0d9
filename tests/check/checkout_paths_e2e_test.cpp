// The gate in a package's folder of a git checkout, as CI runs it
// (`cd packages/p && vorlix check .`): GitHub annotations, SARIF and Code
// Quality name each file from the top of the checkout, where GitHub and
// GitLab look it up, so that two packages' files of the same name stay
// apart. At the top of a checkout and outside every checkout they name it
// as before. A baseline taken of another folder is said, one of the same
// folder taken in a clone elsewhere is not. A place a snapshot records that
// is no plain path below the top is not used, and said; a folder whose name
// is no UTF-8 is named by its bytes where a format holds bytes, and not at
// all where it holds only text.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check/tests/check_testing.hpp"
#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kGateFixture = fs::path(VORLIX_SOURCE_DIR) / "tests/check/fixtures/gate";

// The gate fixture copied to `dir`.
void copy_gate(const fs::path& dir) {
  fs::create_directories(dir.parent_path());
  fs::copy(kGateFixture, dir, fs::copy_options::recursive);
}

// Everything below `dir` committed to a new repository there.
void commit_all(const fs::path& dir) {
  e2e::git_in(dir, {"init", "-q"});
  e2e::git_in(dir, {"add", "."});
  e2e::git_in(dir, {"commit", "-q", "-m", "first"});
}

// What a code-scanning format prints for the gate fixture.
struct FindingsTexts {
  std::string github;
  std::string sarif;
  std::string codequality;
};

class CheckoutPathsE2e : public ::testing::Test {
 protected:
  // `check input --output-format F` from `cwd` for each of the three
  // formats, each failing on the fixture's violations.
  static FindingsTexts findings_of(const fs::path& cwd, const std::string& input) {
    FindingsTexts texts;
    for (auto [format, text] : {std::pair{"github", &texts.github}, std::pair{"sarif", &texts.sarif},
                                std::pair{"codequality", &texts.codequality}}) {
      const e2e::Outcome run =
          e2e::vorlix(cwd, e2e::cat({"check", input, "--output-format", format}, e2e::kGitFacts));
      EXPECT_EQ(run.status, 1) << format << " from " << cwd << ": " << run.err;
      *text = run.out;
    }
    return texts;
  }

  // The texts of the fixture analysed outside every checkout, with each
  // file a code-scanning page looks up named from `prefix` instead: the
  // annotations' `file=`, SARIF's `uri` and fingerprints, Code Quality's
  // `path` and fingerprints. Nothing else may differ.
  FindingsTexts prefixed(const std::string& prefix) const {
    const std::string p = prefix + "/";
    return FindingsTexts{
        std::regex_replace(plain_.github, std::regex("file=pkg/"), "file=" + p + "pkg/"),
        std::regex_replace(
            std::regex_replace(plain_.sarif, std::regex("(\"uri\": \")pkg/"), "$1" + p + "pkg/"),
            std::regex("(\"vorlixRuleLocation/v1\": \"[^\"]*:\\{target\\}/)pkg/"), "$1" + p + "pkg/"),
        std::regex_replace(
            std::regex_replace(plain_.codequality, std::regex("(\"path\": \")pkg/"), "$1" + p + "pkg/"),
            std::regex("(\"fingerprint\": \"[^\"]*:\\{target\\}/)pkg/"), "$1" + p + "pkg/"),
    };
  }

  static void expect_texts(const FindingsTexts& got, const FindingsTexts& expected, const std::string& what) {
    EXPECT_EQ(got.github, expected.github) << what;
    EXPECT_EQ(got.sarif, expected.sarif) << what;
    EXPECT_EQ(got.codequality, expected.codequality) << what;
    EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), got.sarif);
    EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), got.codequality);
  }

  void SetUp() override {
    copy_gate(scratch_ / "plain");
    plain_ = findings_of(scratch_ / "plain", ".");
    ASSERT_NE(plain_.github.find("file=pkg/a.py,"), std::string::npos) << plain_.github;
  }

  e2e::Scratch dir_;
  const fs::path scratch_ = dir_.path();
  FindingsTexts plain_;
};

// At the top of a checkout the files are named as outside of one.
TEST_F(CheckoutPathsE2e, AtTheTopNothingChanges) {
  const fs::path top = scratch_ / "top";
  copy_gate(top);
  commit_all(top);
  expect_texts(findings_of(top, "."), plain_, "the checkout's top, from there");
  expect_texts(findings_of("/", top.string()), plain_, "the checkout's top, from /");
}

// In a package's folder, from wherever the run starts and by whichever way
// the folder is reached, each file is named from the top of the checkout.
TEST_F(CheckoutPathsE2e, APackageNamesItsFilesFromTheTop) {
  const fs::path repo = scratch_ / "repo";
  copy_gate(repo / "packages/p");
  copy_gate(repo / "packages/q");
  commit_all(repo);
  fs::create_directory_symlink(repo / "packages/p", scratch_ / "link-to-p");
  const fs::path p = repo / "packages/p";
  const struct {
    fs::path cwd;
    std::string input;
  } cases[] = {
      {p, "."},
      {scratch_, p.string()},
      {"/", p.string()},
      {repo, "packages/p"},
      {p / "pkg", ".."},
      {scratch_, (scratch_ / "link-to-p").string()},
      {scratch_ / "link-to-p", "."},
  };
  const FindingsTexts expected = prefixed("packages/p");
  for (const auto& c : cases) {
    expect_texts(findings_of(c.cwd, c.input), expected, "check " + c.input + " from " + c.cwd.string());
  }

  // The same-named files of two packages keep fingerprints of their own.
  const auto fingerprints = [](const std::string& codequality) {
    std::set<std::string> out;
    for (const auto& issue : jsonio::Value::parse(codequality)) {
      if (!issue["location"]["path"].get<std::string>().empty()) out.insert(issue["fingerprint"].get<std::string>());
    }
    return out;
  };
  const std::set<std::string> of_p = fingerprints(findings_of(p, ".").codequality);
  const std::set<std::string> of_q = fingerprints(findings_of(repo / "packages/q", ".").codequality);
  ASSERT_EQ(of_p.size(), 3u);
  for (const std::string& fingerprint : of_q) EXPECT_FALSE(of_p.contains(fingerprint)) << fingerprint;
}

// Below a `.git` file of garbage, which git listing the checkout passes
// over and git run below it gives up on, the package's findings name their
// files from the top of the checkout the walk reads, and a file git tracks
// though a rule of the top's `.gitignore` matches it is gated with the
// others, as git lists it from the top: the findings are those of the same
// checkout without the garbage, from wherever the run starts.
TEST_F(CheckoutPathsE2e, BelowAGarbageGitFileTheWalksCheckoutNamesTheFiles) {
  const fs::path repo = scratch_ / "repo";
  const fs::path server = repo / "packages/server";
  copy_gate(server);
  e2e::write(repo / ".gitignore", "generated/\n");
  e2e::write(server / "pkg/generated/big.py", e2e::read(kGateFixture / "pkg/big.py"));
  commit_all(repo);
  e2e::git_in(repo, {"add", "-f", "packages/server/pkg/generated/big.py"});
  e2e::git_in(repo, {"commit", "-q", "-m", "generated"});
  const process::Command listing{"git", {"ls-files", "--", "packages/server/pkg/generated"}, repo, {}};
  const auto listed = process::run(listing);
  ASSERT_TRUE(listed.ok() && listed->status.success());
  ASSERT_EQ(listed->out, "packages/server/pkg/generated/big.py\n");

  const FindingsTexts without_garbage = findings_of(server, ".");
  for (const char* file : {"file=packages/server/pkg/a.py,", "file=packages/server/pkg/generated/big.py,"}) {
    ASSERT_NE(without_garbage.github.find(file), std::string::npos) << without_garbage.github;
  }
  e2e::write(repo / "packages/.git", "garbage\n");
  const struct {
    fs::path cwd;
    std::string input;
  } cases[] = {{server, "."}, {scratch_, server.string()}, {"/", server.string()}};
  for (const auto& c : cases) {
    expect_texts(findings_of(c.cwd, c.input), without_garbage, "check " + c.input + " from " + c.cwd.string());
    const e2e::Outcome quiet = e2e::vorlix(c.cwd, e2e::cat({"check", c.input, "--output-format", "github"}, e2e::kGitFacts));
    EXPECT_EQ(e2e::warning_lines(quiet.err), std::vector<std::string>()) << quiet.err;
  }
}

// Outside every checkout the files are named from the analysed folder, as
// they always were, also for a folder below it.
TEST_F(CheckoutPathsE2e, OutsideACheckoutNothingChanges) {
  copy_gate(scratch_ / "outside/packages/p");
  expect_texts(findings_of(scratch_ / "outside/packages/p", "."), plain_, "a folder outside every checkout");
  expect_texts(findings_of("/", (scratch_ / "outside/packages/p").string()), plain_, "the same from /");
}

// `report` writes its SARIF and Code Quality files with the same names.
TEST_F(CheckoutPathsE2e, ReportNamesThemTheSameWay) {
  const fs::path repo = scratch_ / "repo";
  copy_gate(repo / "packages/p");
  commit_all(repo);
  const e2e::Outcome run = e2e::vorlix(
      repo, e2e::cat({"report", "packages/p", "--config", "output.html.enabled=false", "--output.json.path",
                      (scratch_ / "s.json").string(), "--output.sarif.path", (scratch_ / "out.sarif").string(),
                      "--output.codequality.path", (scratch_ / "cq.json").string()},
                     e2e::kGitFacts));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string sarif = e2e::read(scratch_ / "out.sarif");
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), sarif);
  const jsonio::Value log = jsonio::Value::parse(sarif);
  std::set<std::string> uris;
  for (const auto& result : log["runs"][0]["results"]) {
    if (result.contains("locations")) {
      uris.insert(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>());
    }
  }
  EXPECT_EQ(uris, (std::set<std::string>{"packages/p/pkg/a.py", "packages/p/pkg/big.py"}));
  const std::string quality = e2e::read(scratch_ / "cq.json");
  EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), quality);
  std::set<std::string> paths;
  for (const auto& issue : jsonio::Value::parse(quality)) paths.insert(issue["location"]["path"].get<std::string>());
  EXPECT_EQ(paths, (std::set<std::string>{"", "packages/p/pkg/a.py", "packages/p/pkg/big.py"}));

  // A snapshot read back names the files from where it recorded its
  // folder stood in its checkout, wherever it is read; one that records no
  // place (as an older build's) names them from the analysed folder.
  const e2e::Outcome read_back = e2e::vorlix(
      repo / "packages/p", {"check", (scratch_ / "s.json").string(), "--output-format", "github"});
  EXPECT_EQ(read_back.status, 1) << read_back.err;
  EXPECT_EQ(read_back.out, prefixed("packages/p").github);
  jsonio::Value placeless = jsonio::Value::parse(e2e::read(scratch_ / "s.json"));
  ASSERT_EQ(placeless["git"]["prefix"], "packages/p");
  placeless["git"].erase("prefix");
  e2e::write(scratch_ / "placeless.json", placeless.dump(2));
  const e2e::Outcome older = e2e::vorlix(
      repo / "packages/p", {"check", (scratch_ / "placeless.json").string(), "--output-format", "github"});
  EXPECT_EQ(older.status, 1) << older.err;
  EXPECT_EQ(older.out, plain_.github);
}

// A baseline is the past of the folder it analysed: the root's snapshot,
// read in a package's gate, is said to be another folder's; the package's
// own is not, nor the same package's taken in a clone at another place.
TEST_F(CheckoutPathsE2e, ABaselineOfAnotherFolderIsSaid) {
  // The root's own tree holds nothing but `core`, whose cycle and files
  // the root's snapshot names below `core/`.
  const fs::path repo = scratch_ / "repo";
  copy_gate(repo / "core");
  fs::copy(kGateFixture / "pyproject.toml", repo / "pyproject.toml");
  fs::copy(kGateFixture / "vorlix.toml", repo / "vorlix.toml");
  commit_all(repo);
  const fs::path real_repo = fs::canonical(repo);
  const auto snapshot_of = [&](const fs::path& cwd, const std::string& name) {
    const fs::path out = scratch_ / name;
    const e2e::Outcome run = e2e::vorlix(cwd, e2e::cat({"report", ".", "--config", "output.html.enabled=false",
                                                        "--output.json.path", out.string()},
                                                       e2e::kGitFacts));
    EXPECT_EQ(run.status, 0) << run.err;
    return out.string();
  };
  const std::string root = snapshot_of(repo, "root.json");
  const std::string core = snapshot_of(repo / "core", "core.json");
  const std::string warning = "⚠ the baseline analysed '" + real_repo.string() + "', not '" +
                              (real_repo / "core").string() +
                              "': its violations are compared with this folder's as if they were its past; gate "
                              "each folder against a baseline taken of that folder\n";

  // The same folder of a clone elsewhere, where a file came since: its
  // baseline holds the same files below the folder but for that one.
  e2e::git_in(scratch_, {"clone", "-q", repo.string(), "clone"});
  e2e::write(scratch_ / "clone/core/pkg/extra.py", "VALUE = 1\n");
  const std::string clone_core = snapshot_of(scratch_ / "clone/core", "clone-core.json");

  const struct {
    fs::path cwd;
    std::string input;
  } places[] = {{repo / "core", "."}, {scratch_, (repo / "core").string()}, {"/", (repo / "core").string()}};
  for (const auto& place : places) {
    const std::string where = "check " + place.input + " from " + place.cwd.string();
    const e2e::Outcome other = e2e::vorlix(
        place.cwd, e2e::cat({"check", place.input, "--baseline", root, "--output.mode", "quiet"}, e2e::kGitFacts));
    EXPECT_EQ(other.status, 1) << where << "\n" << other.err;
    EXPECT_NE(other.err.find(warning), std::string::npos) << where << "\n" << other.err;

    for (const std::string& baseline : {core, clone_core}) {
      const e2e::Outcome own =
          e2e::vorlix(place.cwd, e2e::cat({"check", place.input, "--baseline", baseline}, e2e::kGitFacts));
      EXPECT_EQ(own.status, 0) << where << " against " << baseline << "\n" << own.err;
      EXPECT_EQ(own.err.find("the baseline analysed"), std::string::npos) << where << "\n" << own.err;
    }
  }
}

// Two packages of a monorepo that hold files of the same names (as small
// packages share `src/index.ts` and `README.md`): where both snapshots
// record their places in the checkout, a sibling's baseline is said, the
// package's own from a clone elsewhere is not; where one records none (an
// older build's), the files they share decide, as before.
TEST_F(CheckoutPathsE2e, ASiblingPackagesBaselineIsSaid) {
  const fs::path repo = scratch_ / "repo";
  copy_gate(repo / "packages/a");
  copy_gate(repo / "packages/b");
  commit_all(repo);
  e2e::git_in(scratch_, {"clone", "-q", repo.string(), "clone"});
  const auto snapshot_of = [&](const fs::path& folder, const std::string& name) {
    const fs::path out = scratch_ / name;
    const e2e::Outcome run = e2e::vorlix(folder, e2e::cat({"report", ".", "--config", "output.html.enabled=false",
                                                          "--output.json.path", out.string()},
                                                         e2e::kGitFacts));
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  };
  const fs::path sibling = snapshot_of(repo / "packages/b", "b.json");
  const fs::path own_clone = snapshot_of(scratch_ / "clone/packages/a", "clone-a.json");
  jsonio::Value placeless = jsonio::Value::parse(e2e::read(sibling));
  ASSERT_EQ(placeless["git"]["prefix"], "packages/b");
  placeless["git"].erase("prefix");
  e2e::write(scratch_ / "older-b.json", placeless.dump(2));

  const fs::path a = repo / "packages/a";
  const fs::path real_repo = fs::canonical(repo);
  const std::string warning = "⚠ the baseline analysed '" + (real_repo / "packages/b").string() + "', not '" +
                              (real_repo / "packages/a").string() + "': its violations are compared";
  const struct {
    fs::path cwd;
    std::string input;
  } places[] = {{a, "."}, {scratch_, a.string()}, {"/", a.string()}};
  for (const auto& place : places) {
    const std::string where = "check " + place.input + " from " + place.cwd.string();
    const auto against = [&](const fs::path& baseline) {
      return e2e::vorlix(place.cwd, e2e::cat({"check", place.input, "--baseline", baseline.string()}, e2e::kGitFacts));
    };
    const e2e::Outcome other = against(sibling);
    EXPECT_EQ(other.status, 0) << where << "\n" << other.err;
    EXPECT_EQ(e2e::occurrences(other.err, warning), 1u) << where << "\n" << other.err;
    for (const fs::path& baseline : {own_clone, scratch_ / "older-b.json"}) {
      const e2e::Outcome own = against(baseline);
      EXPECT_EQ(own.status, 0) << where << " against " << baseline << "\n" << own.err;
      EXPECT_EQ(own.err.find("the baseline analysed"), std::string::npos) << where << "\n" << own.err;
    }
  }
}

// A snapshot read back whose recorded place is no plain path below the top
// of its checkout: no format names a file from it (nothing leads out of
// the folder, nor out of the repository); each names the files from the
// analysed folder, as where no place is recorded, and the run says so
// once, wherever it runs.
TEST_F(CheckoutPathsE2e, ARecordedPlaceThatLeadsOutIsNotUsed) {
  const fs::path repo = scratch_ / "repo";
  copy_gate(repo / "packages/p");
  commit_all(repo);
  const fs::path snapshot = scratch_ / "s.json";
  const e2e::Outcome made = e2e::vorlix(repo / "packages/p", e2e::cat({"report", ".", "--config", "output.html.enabled=false",
                                                                       "--output.json.path", snapshot.string()},
                                                                      e2e::kGitFacts));
  ASSERT_EQ(made.status, 0) << made.err;
  jsonio::Value recorded = jsonio::Value::parse(e2e::read(snapshot));
  // What the snapshot names without a place, from each folder the runs
  // start in (whose configuration judges it).
  jsonio::Value placeless = recorded;
  placeless["git"].erase("prefix");
  e2e::write(scratch_ / "placeless.json", placeless.dump(2));
  const fs::path starts[] = {repo / "packages/p", scratch_, fs::path("/")};
  std::vector<FindingsTexts> unplaced;
  for (const fs::path& cwd : starts) unplaced.push_back(findings_of(cwd, (scratch_ / "placeless.json").string()));
  const std::string places[] = {"../../../../evil/x/blob/m", "../..", "/abs", "a/../b", "a//b", "./a", "a\x1b[2Jb"};
  for (const std::string& place : places) {
    recorded["git"]["prefix"] = place;
    const fs::path hostile = scratch_ / "hostile.json";
    e2e::write(hostile, recorded.dump(2));
    const std::string shown = place == "a\x1b[2Jb" ? "a\\x1b[2Jb" : place;
    const std::string warning = "⚠ the snapshot records its folder's place in its git checkout as '" + shown +
                                "', which is no plain path below the checkout's top: it is not used, and files are "
                                "named from the analysed folder\n";
    for (std::size_t start = 0; start < std::size(starts); ++start) {
      const fs::path& cwd = starts[start];
      const std::string where = place + " from " + cwd.string();
      FindingsTexts texts;
      for (auto [format, text] : {std::pair{"github", &texts.github}, std::pair{"sarif", &texts.sarif},
                                  std::pair{"codequality", &texts.codequality}}) {
        const e2e::Outcome run = e2e::vorlix(cwd, {"check", hostile.string(), "--output-format", format});
        EXPECT_EQ(run.status, 1) << where << " " << format << ": " << run.err;
        EXPECT_EQ(e2e::occurrences(run.err, warning), 1u) << where << " " << format << ": " << run.err;
        EXPECT_EQ(run.out.find(".."), std::string::npos) << where << " " << format;
        *text = run.out;
      }
      expect_texts(texts, unplaced[start], where);
      // A format that names no file says nothing of the place.
      const e2e::Outcome human = e2e::vorlix(cwd, {"check", hostile.string()});
      EXPECT_EQ(human.err.find("no plain path"), std::string::npos) << where << ": " << human.err;
    }
    const e2e::Outcome written = e2e::vorlix(
        scratch_, {"report", hostile.string(), "--output.html.path", (scratch_ / "h.html").string(),
                   "--output.sarif.path", (scratch_ / "h.sarif").string(), "--output.codequality.path",
                   (scratch_ / "h.cq.json").string()});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(e2e::occurrences(written.err, warning), 1u) << written.err;
    EXPECT_EQ(e2e::read(scratch_ / "h.sarif").find(".."), std::string::npos) << place;
    EXPECT_EQ(e2e::read(scratch_ / "h.cq.json").find(".."), std::string::npos) << place;
  }
}

// What a baseline records of its checkout that is not used is said once a
// run, wherever it is read: its place below the top, which the judging of
// a baseline as the folder's past and the report page leave aside, and the
// commit or branch the page would name its files at on their git host. So
// is the reference of the run's own snapshot that the page leaves aside.
TEST_F(CheckoutPathsE2e, ABaselinesRefusedFactsAreSaidOnce) {
  const fs::path repo = scratch_ / "repo";
  const fs::path package = repo / "packages/p";
  copy_gate(package);
  commit_all(repo);
  const fs::path snapshot = scratch_ / "p.json";
  const e2e::Outcome made = e2e::vorlix(package, e2e::cat({"report", ".", "--config", "output.html.enabled=false",
                                                           "--output.json.path", snapshot.string()},
                                                          e2e::kGitFacts));
  ASSERT_EQ(made.status, 0) << made.err;
  const jsonio::Value recorded = jsonio::Value::parse(e2e::read(snapshot));
  ASSERT_EQ(recorded["git"]["prefix"], "packages/p");

  const std::string place_warning =
      "⚠ the baseline records its folder's place in its git checkout as '../../evil', which is no plain path below "
      "the checkout's top: it is not used, and files are named from the analysed folder\n";
  const struct {
    std::string prefix;
    std::string commit;
    std::string branch;
    std::vector<std::string> check_said;   // by `check --baseline`
    std::vector<std::string> report_said;  // by `report --baseline` writing the page
  } cases[] = {
      {"packages/p", "0123456789ab", "main", {}, {}},
      {"../../evil", "0123456789ab", "main", {place_warning}, {place_warning}},
      {"packages/p", "../x", "main", {},
       {"⚠ the baseline records its commit as '../x', which is no name git gives a commit: the report page links "
        "none of its files to their git host\n"}},
      // The branch is named where no commit is recorded.
      {"packages/p", "", "a//b", {},
       {"⚠ the baseline records its branch as 'a//b', which is no name git gives a branch: the report page links "
        "none of its files to their git host\n"}},
      {"packages/p", "", "main", {}, {}},
  };
  const std::vector<std::string> all_said = {
      place_warning, "records its commit as", "records its branch as", "the snapshot records"};
  for (const auto& c : cases) {
    jsonio::Value facts = recorded;
    facts["git"]["prefix"] = c.prefix;
    facts["git"]["commit"] = c.commit;
    facts["git"]["branch"] = c.branch;
    const fs::path baseline = scratch_ / "baseline.json";
    e2e::write(baseline, facts.dump(2));
    const std::string what = c.prefix + " " + c.commit + " " + c.branch;
    const auto expect_said = [&](const e2e::Outcome& run, const std::vector<std::string>& said,
                                 const std::string& where) {
      // Each said once where it is expected, else not at all.
      for (const std::string& text : all_said) {
        const bool expected = std::any_of(said.begin(), said.end(), [&](const std::string& line) {
          return line.find(text) != std::string::npos;
        });
        EXPECT_EQ(e2e::occurrences(run.err, text), expected ? 1u : 0u) << what << " " << where << ": " << run.err;
      }
      for (const std::string& line : said) EXPECT_NE(run.err.find(line), std::string::npos) << what << " " << where;
    };
    for (const fs::path& cwd : {package, scratch_, fs::path("/")}) {
      const std::string input = cwd == package ? "." : package.string();
      for (const std::string format : {"human", "sarif"}) {
        const e2e::Outcome run = e2e::vorlix(
            cwd, e2e::cat({"check", input, "--baseline", baseline.string(), "--output-format", format},
                          e2e::kGitFacts));
        EXPECT_EQ(run.status, 0) << what << " " << format << ": " << run.err;
        expect_said(run, c.check_said, "check " + format + " from " + cwd.string());
        // The baseline is the folder's past, judged by its files where its
        // place is not used.
        EXPECT_EQ(run.err.find("the baseline analysed"), std::string::npos) << what << ": " << run.err;
      }
    }
    const e2e::Outcome page =
        e2e::vorlix(scratch_, e2e::cat({"report", package.string(), "--baseline", baseline.string(),
                                        "--output.html.path", (scratch_ / "diff.html").string(),
                                        "--output.json.path", (scratch_ / "now.json").string()},
                                       e2e::kGitFacts));
    EXPECT_EQ(page.status, 0) << what << ": " << page.err;
    expect_said(page, c.report_said, "report");
  }

  // The run's own reference, as the page would name it, from the facts
  // given on the command line.
  const std::vector<std::string> own = {"--git.branch", "main", "--git.commit", "a/../b", "--git.dirty-files", "0"};
  const e2e::Outcome page = e2e::vorlix(package, e2e::cat({"report", ".", "--output.html.path",
                                                           (scratch_ / "own.html").string(), "--output.json.path",
                                                           (scratch_ / "own.json").string()},
                                                          own));
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(e2e::occurrences(page.err, "⚠ the snapshot records its commit as 'a/../b', which is no name git gives a "
                                       "commit: the report page links none of its files to their git host\n"),
            1u)
      << page.err;
  // No page, nothing said.
  const e2e::Outcome json = e2e::vorlix(package, e2e::cat({"report", ".", "--config", "output.html.enabled=false",
                                                           "--output.json.path", (scratch_ / "own.json").string()},
                                                          own));
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err.find("records its commit"), std::string::npos) << json.err;
}

// A folder whose name is no UTF-8: SARIF names its files by their bytes,
// percent-encoded; an annotation and Code Quality, which hold text, name
// none of them (the message and the description name each as the run
// does). A snapshot records the folder's bytes beside its repaired name,
// and read back names the files the same way.
TEST_F(CheckoutPathsE2e, AFolderNamedByBytesThatAreNoUtf8) {
  const fs::path repo = scratch_ / "repo";
  const fs::path bad = repo / "\xff\xfe-bad";
  copy_gate(bad);
  commit_all(repo);
  const auto expect_bytes = [](const FindingsTexts& texts, const std::string& where) {
    EXPECT_EQ(texts.github.find("file="), std::string::npos) << where << "\n" << texts.github;
    EXPECT_NE(texts.sarif.find("\"uri\": \"%FF%FE-bad/pkg/a.py\""), std::string::npos) << where << "\n" << texts.sarif;
    EXPECT_EQ(texts.sarif.find("%EF%BF%BD"), std::string::npos) << where;
    for (const auto& issue : jsonio::Value::parse(texts.codequality)) {
      EXPECT_EQ(issue["location"]["path"], "") << where << "\n" << texts.codequality;
    }
    EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), texts.sarif);
    EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), texts.codequality);
  };
  const struct {
    fs::path cwd;
    std::string input;
  } cases[] = {{bad, "."}, {scratch_, bad.string()}, {"/", bad.string()}};
  for (const auto& c : cases) expect_bytes(findings_of(c.cwd, c.input), "check " + c.input + " from " + c.cwd.string());

  const fs::path snapshot = scratch_ / "s.json";
  const e2e::Outcome made = e2e::vorlix(bad, e2e::cat({"report", ".", "--config", "output.html.enabled=false",
                                                       "--output.json.path", snapshot.string()},
                                                      e2e::kGitFacts));
  ASSERT_EQ(made.status, 0) << made.err;
  const jsonio::Value recorded = jsonio::Value::parse(e2e::read(snapshot));
  EXPECT_EQ(recorded["git"]["prefix"], "\xef\xbf\xbd\xef\xbf\xbd-bad");
  EXPECT_EQ(recorded["git"]["prefix_bytes"], "%FF%FE-bad");
  for (const fs::path& cwd : {bad, scratch_, fs::path("/")}) {
    expect_bytes(findings_of(cwd, snapshot.string()), "the snapshot from " + cwd.string());
  }
}

}  // namespace
