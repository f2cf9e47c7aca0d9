/*
 * Tests the report command end to end, along with two helpers it uses: diff_page_path and
 * choose_artifacts. The RunReport fixture stores a pretty-printed snapshot in in/old.json and a
 * config in work/. It then runs run_report with work/ as the working folder and stderr captured
 * into log, and checks the files that appear under work/. TZ is pinned to UTC for each test, so
 * the timestamped artifact names built from the snapshot's generated_at are the same on any
 * machine.
 */
#include "cli/report/report.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/check/sarif.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/commands.hpp"
#include "cli/pipeline/tests/scoped_cwd.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "cli/report/artifacts.hpp"
#include "graph/snapshot_json.hpp"
#include "plugin-api/log.hpp"
#include "viewer/extract.hpp"

namespace cli::report {
namespace {

using cli::testing::read_file;
using cli::testing::ScopedCwd;
using cli::testing::TempTree;

// An enabled of std::nullopt leaves the artifact neither switched on nor off, so only a path or a
// flag can choose it.
config::OutputArtifact artifact(std::optional<std::string> path, std::optional<bool> enabled) {
  return config::OutputArtifact{std::move(path), enabled};
}

// The embedded defaults: json and html on, sarif and codequality off.
config::OutputConfig defaults() {
  // The five artifacts appear in the same order as ArtifactChoice's five booleans: json, html,
  // sarif, codequality, then the one with path "stdout" and no enabled flag.
  return config::OutputConfig{artifact("j", true), artifact("h", true), artifact("s", false), artifact("c", false),
                              artifact("stdout", std::nullopt)};
}

// Only a trailing lowercase ".html" is replaced by "-diff.html". Any other name gets "-diff"
// appended, so "page.htm" becomes "page.htm-diff". Standard output, written as "stdout" or "-", is
// left as it is.
TEST(DiffPagePath, HtmlEndingBecomesDiffHtml) {
  const struct {
    const char* path;
    const char* named;
  } cases[] = {
      {".vorlix/report.html", ".vorlix/report-diff.html"},
      {".html", "-diff.html"},
      {"page.htm", "page.htm-diff"},
      {"page.HTML", "page.HTML-diff"},  // byte for byte
      {"page", "page-diff"},
      {"stdout", "stdout"},
      {"-", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(diff_page_path(c.path), c.named) << c.path;
}

// ArtifactChoice reads as {json, html, sarif, codequality, scorecard}. With json and html both off
// and nothing asked for, both still come back on. A json path asked for on the command line turns
// json on but not html.
TEST(ArtifactChoice, WhatIsWritten) {
  config::OutputConfig off = defaults();
  off.json.enabled = false;
  off.html.enabled = false;
  config::OutputConfig path_only = defaults();
  path_only.sarif.enabled.reset();
  // Builds a default Report with a single field changed by the setter, so each case differs from
  // Report{} in one field only.
  const auto with = [](auto setter) {
    Report r;
    setter(r);
    return r;
  };
  const struct {
    const char* what;
    Report report;
    config::OutputConfig output;
    ArtifactChoice chosen;
  } cases[] = {
      {"defaults", Report{}, defaults(), {true, true, false, false, false}},
      {"sarif on top", with([](Report& r) { r.output_sarif = true; }), defaults(), {true, true, true, false, false}},
      {"sarif alone", with([](Report& r) { r.output_sarif = true; }), off, {false, false, true, false, false}},
      {"both off, nothing else", Report{}, off, {true, true, false, false, false}},
      {"json asked, html off", with([](Report& r) { r.output_json_path = "-"; }), off, {true, false, false, false, false}},
      {"a path enables", Report{}, path_only, {true, true, true, false, false}},
      {"scorecard flag", with([](Report& r) { r.output_scorecard = true; }), off, {false, false, false, false, true}},
      {"codequality path", with([](Report& r) { r.output_codequality_path = "cq.json"; }), defaults(),
       {true, true, false, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_artifacts(c.report, c.output), c.chosen) << c.what;
}

// The expected file names come from this snapshot. The time gives the prefix "20250101-110000",
// and the first three hex digits of the commit give "-a1b". The project folder My_Proj becomes
// "my-proj" under {project-dir}.
graph::Snapshot stored() {
  graph::Snapshot s = graph::Snapshot::create("vorlix report /w/My_Proj", "/w", "/w/My_Proj", {}, std::nullopt,
                                              {{"vorlix", "5.0.4"}}, {{"target", "/w/My_Proj"}},
                                              graph::GitInfo{"main", "a1b2c3d4e5f6", 0, std::nullopt}, {}, {});
  s.generated_at = datetime::UtcTime{1735729200, 0};  // 2025-01-01T11:00:00Z
  return s;
}

class RunReport : public ::testing::Test {
 protected:
  // Summary verbosity makes run_report log the "json-report=..." lines that the tests search for.
  // TZ is saved before it is overridden, so TearDown can put it back or unset it.
  void SetUp() override {
    api::set_verbosity(api::kSummary);
    const char* tz = std::getenv("TZ");
    saved_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // The trailing newline matters because a rerendered snapshot is compared byte for byte with
    // this file.
    tree.write("in/old.json", graph::write_snapshot(stored(), jsonio::Style::Pretty) + "\n");
    tree.write("work/vorlix.toml", "version = \"5.0\"\n");
  }
  void TearDown() override {
    if (saved_tz) {
      ::setenv("TZ", saved_tz->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // ScopedCwd makes relative output paths and the vorlix.toml lookup resolve inside work/. The
  // previous working folder comes back when cwd is destroyed, after the result is taken.
  error::Result<void> run(Report r) {
    ScopedCwd cwd(tree / "work");
    ::testing::internal::CaptureStderr();
    auto result = run_report(std::move(r));
    log = ::testing::internal::GetCapturedStderr();
    return result;
  }
  // Setting analyze.input makes the report read the stored snapshot instead of running an
  // analysis.
  Report from_snapshot() const {
    Report r;
    r.analyze.input = tree / "in/old.json";
    return r;
  }
  // The files of the working folder, but the `.gitignore` of each folder
  // made for the reports (see write_artifact).
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree / "work")) {
      if (!e.is_regular_file() || e.path().filename() == ".gitignore") continue;
      out.push_back(std::filesystem::relative(e.path(), tree / "work").string());
    }
    // Sorting makes the comparison independent of the order in which the directory iterator lists
    // files.
    std::sort(out.begin(), out.end());
    return out;
  }

  // in/ holds the stored snapshot and the missing-file cases; work/ is the only folder that
  // written() inspects.
  TempTree tree{"report"};
  std::string log;
  std::optional<std::string> saved_tz;
};

// A stored snapshot is written again byte for byte, under the names it got
// from its own time and commit.
TEST_F(RunReport, RerenderingAStoredSnapshot) {
  auto r = run(from_snapshot());
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(written(), (std::vector<std::string>{".vorlix/20250101-110000-a1b.html", ".vorlix/20250101-110000-a1b.json",
                                                  "vorlix.toml"}));
  EXPECT_EQ(read_file(tree / "work/.vorlix/20250101-110000-a1b.json"), read_file(tree / "in/old.json"));
  // The output folder created for the reports gets a .gitignore with kGitIgnoreAll in it.
  EXPECT_EQ(read_file(tree / "work/.vorlix/.gitignore"), kGitIgnoreAll);
  EXPECT_NE(log.find("] json-report=.vorlix/20250101-110000-a1b.json\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] html-report=.vorlix/20250101-110000-a1b.html\n"), std::string::npos) << log;
  // The page carries the same snapshot, read back by the snapshot loader.
  const std::string page = read_file(tree / "work/.vorlix/20250101-110000-a1b.html");
  // The page embeds the current snapshot in the script element "cs-current". Without a baseline,
  // "cs-baseline" holds null.
  auto back = viewer::extract_embedded_snapshot(page, "cs-current");
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_EQ(render_snapshot_json(**back) + "\n", read_file(tree / "in/old.json"));
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"cs-baseline\">null</script>"), std::string::npos);

  Report named = from_snapshot();
  // {project-dir} lowercases "My_Proj" and turns '_' into '-', giving "my-proj". {git-hash} gives
  // the full hash "a1b2c3d4e5f6".
  named.output_json_path = "out/{project-dir}-{git-hash}.json";
  ASSERT_TRUE(run(named).ok());
  EXPECT_EQ(read_file(tree / "work/out/my-proj-a1b2c3d4e5f6.json"), read_file(tree / "in/old.json"));
}

TEST_F(RunReport, JsonOnStandardOutput) {
  Report r = from_snapshot();
  // "-" sends the JSON to standard output. No json file is written and no json-report line is
  // logged, but the html page still goes to its default name.
  r.output_json_path = "-";
  ::testing::internal::CaptureStdout();
  auto result = run(r);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(out, read_file(tree / "in/old.json"));
  EXPECT_EQ(log.find("json-report"), std::string::npos) << log;
  EXPECT_EQ(written(), (std::vector<std::string>{".vorlix/20250101-110000-a1b.html", "vorlix.toml"}));
}

// SARIF and Code Quality are written from the current violations, next to
// the JSON snapshot, under their templates; a scorecard asked for as well
// is written after them.
TEST_F(RunReport, SarifAndCodeQualityArtifacts) {
  Report r = from_snapshot();
  r.output_sarif = true;
  // {git-hash-7} keeps the first seven characters of the hash, "a1b2c3d".
  r.output_codequality_path = "cq/{git-hash-7}.json";
  auto result = run(r);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(written(), (std::vector<std::string>{".vorlix/20250101-110000-a1b.html", ".vorlix/20250101-110000-a1b.json",
                                                  ".vorlix/20250101-110000-a1b.sarif", "cq/a1b2c3d.json",
                                                  "vorlix.toml"}));
  // The stored snapshot has no violations, so the SARIF log is the empty one and the Code Quality
  // report is "[]".
  EXPECT_EQ(read_file(tree / "work/.vorlix/20250101-110000-a1b.sarif"), check_testing::sarif_text({}, {}) + "\n");
  EXPECT_EQ(read_file(tree / "work/cq/a1b2c3d.json"), "[]\n");
  EXPECT_NE(log.find("] sarif-report=.vorlix/20250101-110000-a1b.sarif\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] codequality-report=cq/a1b2c3d.json\n"), std::string::npos) << log;

  // Both folders are removed so the second run has to create every artifact again before the
  // scorecard fails.
  std::filesystem::remove_all(tree / "work/.vorlix");
  std::filesystem::remove_all(tree / "work/cq");
  // The scorecard comes last: its failure leaves the artifacts before it.
  r.output_scorecard = true;
  auto failed = run(r);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "snapshot has no languages; regenerate the report with `vorlix report`");
  EXPECT_EQ(written(), (std::vector<std::string>{".vorlix/20250101-110000-a1b.html", ".vorlix/20250101-110000-a1b.json",
                                                  ".vorlix/20250101-110000-a1b.sarif", "cq/a1b2c3d.json",
                                                  "vorlix.toml"}));
}

// All six runs share one tree, so the final written() check shows that none of them left a file
// behind.
TEST_F(RunReport, RefusalsWriteNothing) {
  const auto with = [&](auto setter) {
    Report r = from_snapshot();
    setter(r);
    return r;
  };
  const struct {
    const char* what;
    Report report;
    std::string message;
  } cases[] = {
      {"index", with([](Report& r) { r.index = 1; }),
       "--index is not supported; use --top N instead (--top 1 = the single worst module)"},
      {"top without scorecard", with([](Report& r) { r.top = 3; }),
       "--focus/--focus-path/--severity/--top apply only with --output.scorecard (for a fix-prompt use --prompt <ID>)"},
      {"focus path without scorecard", with([](Report& r) { r.focus_path = {"src"}; }),
       "--focus/--focus-path/--severity/--top apply only with --output.scorecard (for a fix-prompt use --prompt <ID>)"},
      // Fix-prompt mode checks no other option and writes nothing.
      {"prompt", with([](Report& r) { r.prompt_id = "SRP"; r.index = 2; }),
       "snapshot has no languages; regenerate the report with `vorlix report`"},
      {"baseline", with([&](Report& r) { r.baseline = tree / "in/missing.json"; }),
       "reading snapshot " + (tree / "in/missing.json").string() + ": No such file or directory"},
      {"input", with([&](Report& r) { r.analyze.input = tree / "in/missing.json"; }),
       "reading snapshot " + (tree / "in/missing.json").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = run(c.report);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
  EXPECT_EQ(written(), (std::vector<std::string>{"vorlix.toml"}));
}

// A language given without --output.scorecard is not refused. x.json resolves against work/.
TEST_F(RunReport, LanguageAloneIsAccepted) {
  Report r = from_snapshot();
  r.language = "go";
  r.output_json_path = "x.json";
  r.baseline = tree / "in/old.json";
  auto result = run(r);
  ASSERT_TRUE(result.ok()) << result.error().message();
  // Against a baseline the page is the diff page.
  EXPECT_EQ(written(), (std::vector<std::string>{".vorlix/20250101-110000-a1b-diff.html", "vorlix.toml", "x.json"}));
}

}  // namespace
}  // namespace cli::report
