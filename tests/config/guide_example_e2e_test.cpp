// The guide's example of a project's own metric and check rule, taken from
// docs/guide/configuration.md as it stands and run on a fixture tree: the
// configuration it shows must hold, the metric must take the values the
// formula gives, and `check` must print the finding the guide shows.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGuidePage = "docs/guide/configuration.md";
constexpr const char* kGuideExampleHeading = "## Metrics and check rules of your own\n";

// The body of the first code block fenced as ````language` after `from` in
// `text`, or "" when there is none.
std::string guide_block(const std::string& text, std::size_t from, const std::string& language) {
  const std::string fence = "```" + language + "\n";
  const std::size_t open = text.find(fence, from);
  if (open == std::string::npos) return "";
  const std::size_t body = open + fence.size();
  const std::size_t close = text.find("```", body);
  if (close == std::string::npos) return "";
  return text.substr(body, close - body);
}

// The guide_example fixture, with the guide's configuration as its
// vorlix.toml.
class GuideExample : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string page = e2e::read(fs::path(VORLIX_SOURCE_DIR) / kGuidePage);
    const std::size_t section = page.find(kGuideExampleHeading);
    ASSERT_NE(section, std::string::npos) << kGuidePage << " has no section " << kGuideExampleHeading;
    config_ = guide_block(page, section, "toml");
    shown_ = guide_block(page, section, "text");
    ASSERT_NE(config_, "") << "no TOML block under " << kGuideExampleHeading;
    ASSERT_NE(shown_, "") << "no block of output under " << kGuideExampleHeading;
    // The example is the one a new user looks for: a metric from a formula
    // and a check rule, in the tables a project writes.
    ASSERT_NE(config_.find("[plugins.base.metrics."), std::string::npos) << config_;
    ASSERT_NE(config_.find("formula_cel = "), std::string::npos) << config_;
    ASSERT_NE(config_.find("[plugins.base.rules.checks."), std::string::npos) << config_;

    fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/config/fixtures/guide_example", tree_.path(),
             fs::copy_options::recursive);
    e2e::write(tree_ / "vorlix.toml", config_);
  }

  e2e::Scratch tree_;
  std::string config_;
  std::string shown_;
};

// The metric is the formula's value on each file, cut to three decimals.
TEST_F(GuideExample, TheMetricTakesTheFormulasValue) {
  const e2e::Outcome run = e2e::vorlix(
      tree_.path(), e2e::cat({"report", "--output.json.path", "s.json", "--output.html.path", "/dev/null"},
                             e2e::kGitFacts));
  ASSERT_EQ(run.status, 0) << run.err;
  const jsonio::Value snapshot = jsonio::Value::parse(e2e::read(tree_ / "s.json"));
  const jsonio::Value& files = snapshot["languages"]["python"]["graphs"]["files"];
  struct Expected {
    const char* file;
    double cyclomatic;
    double sloc;
    double density;
  };
  const std::vector<Expected> expected = {
      {"{target}/app/dense.py", 8, 14, 0.571},
      {"{target}/app/plain.py", 3, 6, 0.5},
  };
  std::size_t found = 0;
  for (const auto& node : files["nodes"]) {
    for (const Expected& e : expected) {
      if (node["id"].get<std::string>() != e.file) continue;
      ++found;
      EXPECT_EQ(node["cyclomatic"].get<double>(), e.cyclomatic) << e.file;
      EXPECT_EQ(node["sloc"].get<double>(), e.sloc) << e.file;
      ASSERT_TRUE(node.contains("complexity_density")) << e.file;
      EXPECT_EQ(node["complexity_density"].get<double>(), e.density) << e.file;
    }
  }
  EXPECT_EQ(found, expected.size());
  const jsonio::Value& spec = files["node_attributes"]["complexity_density"];
  EXPECT_EQ(spec["label"].get<std::string>(), "Complexity density");
  EXPECT_EQ(spec["direction"].get<std::string>(), "lower_better");
}

// `check` fails on the dense file alone and prints the finding as the
// guide shows it.
TEST_F(GuideExample, CheckPrintsTheFindingTheGuideShows) {
  const e2e::Outcome run = e2e::vorlix(tree_.path(), e2e::cat({"check"}, e2e::kGitFacts));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find(shown_), std::string::npos) << "the guide shows:\n" << shown_ << "check printed:\n" << run.out;
  EXPECT_EQ(run.out.find("plain.py"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("error: 1 violation(s) found"), std::string::npos) << run.err;
}

}  // namespace
