// The functions the guide says a formula and a check rule can call, each of
// its examples taken from docs/guide/configuration.md as it stands and run
// on the small package it describes (fixtures/guide_functions): every
// formula gives a value, every predicate is judged, and each example of
// the check rules' table holds on some file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFunctionsHeading = "### What a formula and a check rule can call\n";

// The examples of the section: the formulas and the predicates written as
// `formula_cel = "…"` and `when = "…"`, and the predicate that opens the
// example column of each row of the check rules' table.
struct FunctionExamples {
  std::vector<std::string> formulas;
  std::vector<std::string> whens;
  std::vector<std::string> rule_rows;
};

// The texts between `open` and the next `close` after each `open` in `text`.
std::vector<std::string> functions_quoted(const std::string& text, const std::string& open, const std::string& close) {
  std::vector<std::string> out;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t start = at + open.size();
    out.push_back(text.substr(start, text.find(close, start) - start));
  }
  return out;
}

FunctionExamples functions_examples() {
  const std::string page = e2e::read(fs::path(VORLIX_SOURCE_DIR) / "docs/guide/configuration.md");
  const std::size_t start = page.find(kFunctionsHeading);
  EXPECT_NE(start, std::string::npos) << "the guide has no section " << kFunctionsHeading;
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n#", start + 1);
  const std::string section = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
  FunctionExamples examples{functions_quoted(section, "`formula_cel = \"", "\"`"),
                            functions_quoted(section, "`when = \"", "\"`"), {}};
  const std::string header = "| name | what it is | example (true on) |\n";
  const std::size_t table = section.find(header);
  EXPECT_NE(table, std::string::npos) << "no table of what a check rule reads";
  if (table == std::string::npos) return examples;
  for (std::size_t row = section.find("\n| `", table); row != std::string::npos;
       row = section.find("\n| `", row + 1)) {
    const std::size_t last = section.rfind(" | ", section.find('\n', row + 1));
    const std::size_t open = section.find('`', last);
    examples.rule_rows.push_back(section.substr(open + 1, section.find('`', open + 1) - open - 1));
  }
  return examples;
}

TEST(GuideFunctions, EveryExampleRunsOnThePackageItDescribes) {
  const FunctionExamples examples = functions_examples();
  // The section shows each function: none of its examples may go missing
  // unnoticed.
  ASSERT_GE(examples.formulas.size(), 7u);
  ASSERT_GE(examples.whens.size(), 1u);
  ASSERT_GE(examples.rule_rows.size(), 10u);
  for (const char* name : {"siblings", "depends_on", "depended_on_by", "file_exists", "rdeps", "deps", "files",
                           "agg(", "log2(", "pow(", "sqrt(", "abs(", "max2("}) {
    bool shown = false;
    for (const auto* list : {&examples.formulas, &examples.whens, &examples.rule_rows}) {
      for (const std::string& example : *list) shown = shown || example.find(name) != std::string::npos;
    }
    EXPECT_TRUE(shown) << name << " has no example";
  }

  e2e::Scratch tree;
  fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/config/fixtures/guide_functions", tree.path(),
           fs::copy_options::recursive);
  std::string config = "version = \"5.0\"\n";
  for (std::size_t i = 0; i < examples.formulas.size(); ++i) {
    const std::string& formula = examples.formulas[i];
    config += "[plugins.base.metrics.f" + std::to_string(i) + "]\nformula_cel = \"" + formula + "\"\n";
    if (formula.find("agg(") != std::string::npos) config += "scope = \"graph\"\n";
  }
  std::vector<std::string> predicates = examples.whens;
  predicates.insert(predicates.end(), examples.rule_rows.begin(), examples.rule_rows.end());
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    config += "[plugins.base.rules.checks.c" + std::to_string(i) + "]\nwhen = \"" + predicates[i] +
              "\"\nmessage = \"c" + std::to_string(i) + "\"\n";
  }
  e2e::write(tree.path() / "vorlix.toml", config);

  const e2e::Outcome report = e2e::vorlix(
      tree.path(), e2e::cat({"report", "--output.json.path", "s.json", "--output.html.path", "/dev/null"},
                            e2e::kGitFacts));
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err.find("⚠"), std::string::npos) << config << report.err;
  const jsonio::Value snapshot = jsonio::Value::parse(e2e::read(tree.path() / "s.json"));
  const jsonio::Value& files = snapshot["languages"]["python"]["graphs"]["files"];
  for (std::size_t i = 0; i < examples.formulas.size(); ++i) {
    const std::string key = "f" + std::to_string(i);
    bool valued = files["stats"].contains(key);
    for (const auto& node : files["nodes"]) valued = valued || node.contains(key);
    EXPECT_TRUE(valued) << examples.formulas[i] << " gives no value";
  }

  const e2e::Outcome check =
      e2e::vorlix(tree.path(), e2e::cat({"check", "--exit-zero", "--output-format", "json"}, e2e::kGitFacts));
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err.find("⚠"), std::string::npos) << config << check.err;
  std::vector<std::size_t> held(predicates.size(), 0);
  for (const auto& finding : jsonio::Value::parse(check.out)) {
    const std::string rule = finding["rule"].get<std::string>();
    ASSERT_TRUE(finding.contains("location") && finding["location"].is_string())
        << rule << ": " << finding["message"].get<std::string>();
    ++held.at(std::stoul(rule.substr(std::string("check.c").size())));
  }
  for (std::size_t i = examples.whens.size(); i < predicates.size(); ++i) {
    EXPECT_GT(held[i], 0u) << predicates[i] << " holds on no file";
  }
}

}  // namespace
