// The findings formats written piece by piece: the pieces make the text the
// formats always wrote, as one generic value of the whole log or report
// wrote it, and a long one is handed on in bounded pieces.
#include <limits>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check/codequality.hpp"
#include "cli/check/findings.hpp"
#include "cli/check/pieces.hpp"
#include "cli/check/sarif.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/check/links.hpp"
#include "cli/version.hpp"
#include "platform/json/writer.hpp"

namespace {

using check_testing::violation;
namespace check = cli::check;

// The pieces one writer hands on, in order.
struct Pieces {
  std::vector<std::string> list;
  check::TextSink sink() {
    return [this](std::string_view piece) { list.emplace_back(piece); };
  }
  std::string joined() const {
    std::string out;
    for (const std::string& piece : list) out += piece;
    return out;
  }
};

// The SARIF log as one generic value of the whole of it.
std::string sarif_as_one_value(std::span<const graph::Violation> vs, const check::RuleSpecs& specs) {
  jsonio::Value rules = jsonio::Value::array();
  std::set<std::string_view> seen;
  for (const graph::Violation& v : vs) {
    if (seen.insert(v.rule).second) rules.push_back(check::sarif::rule_object(v, specs));
  }
  jsonio::Value results = jsonio::Value::array();
  for (const graph::Violation& v : vs) results.push_back(check::sarif::result_object(v));
  jsonio::Value run = jsonio::Value::object();
  run["results"] = std::move(results);
  run["tool"]["driver"]["informationUri"] = check::information_uri();
  run["tool"]["driver"]["name"] = std::string(cli::program_name());
  run["tool"]["driver"]["rules"] = std::move(rules);
  run["tool"]["driver"]["version"] = std::string(cli::program_version());
  jsonio::Value log = jsonio::Value::object();
  log["$schema"] = std::string(check::sarif::kSchemaUri);
  log["runs"] = jsonio::Value::array({std::move(run)});
  log["version"] = "2.1.0";
  return jsonio::write(log, jsonio::Style::Pretty);
}

// The Code Quality report as one generic value, for violations whose
// fingerprints differ.
std::string codequality_as_one_value(std::span<const graph::Violation> vs) {
  jsonio::Value issues = jsonio::Value::array();
  for (const graph::Violation& v : vs) {
    issues.push_back(check::codequality::issue_object(v, check::codequality::fingerprint_of(v)));
  }
  return jsonio::write(issues, jsonio::Style::Pretty);
}

// The JSON findings against a baseline as one generic value.
std::string json_as_one_value(std::span<const graph::Violation> vs) {
  jsonio::Value violations = jsonio::Value::array();
  for (const graph::Violation& v : vs) violations.push_back(graph::violation_to_value(v));
  jsonio::Value document = jsonio::Value::object();
  document["verdict"] = "degraded";
  document["violations"] = std::move(violations);
  return jsonio::write(document, jsonio::Style::Pretty) + "\n";
}

// Violations that make a small text, each with its own fingerprint: none,
// one, and texts JSON escapes (quotes, backslashes, controls, a hidden
// character, bytes that are no UTF-8, a weight that is not finite).
std::vector<std::pair<const char*, std::vector<graph::Violation>>> piece_cases() {
  auto odd = violation("check.odd\x01", "T S", "{target}/dir \"q\"/a\\b\xff.py", -0.0,
                       "line\nbreak\t\x7f \xe2\x80\xae reversed \xc3\x28");
  odd.line = 4294967295u;
  odd.why = "why\r\n\"quoted\"";
  odd.fix = "fix \xf0\x9f\x98\x80";
  auto placeless = violation("check.bad", "LNT", "", std::numeric_limits<double>::infinity(), "check `bad`: invalid");
  return {
      {"none", {}},
      {"one", {violation("threshold.file.sloc", "SIZ", "{target}/src/a.py", 1.224, "Source lines 612")}},
      {"escaped", {odd, placeless, violation("threshold.file.sloc", "SIZ", "ext:os", 2.0)}},
  };
}

TEST(FindingsPieces, PiecesMakeTheTextOfOneValue) {
  check::RuleSpecs specs;
  specs.cycle_kinds["mutual"] = {"Mutual \"dependency\"", "Two modules\nimport each other.", std::nullopt};
  for (const auto& [name, vs] : piece_cases()) {
    Pieces sarif;
    check::sarif::write_log(vs, specs, {}, {}, sarif.sink());
    EXPECT_EQ(sarif.joined(), sarif_as_one_value(vs, specs)) << name;

    Pieces quality;
    check::codequality::write_report(vs, {}, {}, quality.sink());
    EXPECT_EQ(quality.joined(), codequality_as_one_value(vs)) << name;

    Pieces against;
    check::write_json(vs, check::Verdict::degraded, against.sink());
    EXPECT_EQ(against.joined(), json_as_one_value(vs)) << name;
  }
}

// Many findings go out in pieces of about kPieceBytes, each handed on once
// full, never as one text of them all, in every format.
TEST(FindingsPieces, ManyFindingsGoOutInBoundedPieces) {
  std::vector<graph::Violation> vs;
  for (int i = 0; i < 3000; ++i) {
    vs.push_back(violation("check.r" + std::to_string(i % 7), "LNT", "{target}/pkg/m" + std::to_string(i) + ".py", 1,
                           std::string(40, 'm')));
  }
  const auto bounded = [&](const Pieces& pieces, const std::string& whole, const char* format) {
    EXPECT_EQ(pieces.joined(), whole) << format;
    EXPECT_GT(pieces.list.size(), whole.size() / check::kPieceBytes / 2) << format;
    for (const std::string& piece : pieces.list) EXPECT_LT(piece.size(), check::kPieceBytes + 1024) << format;
  };
  Pieces sarif;
  check::sarif::write_log(vs, {}, {}, {}, sarif.sink());
  bounded(sarif, check_testing::sarif_text(vs, {}), "sarif");
  Pieces quality;
  check::codequality::write_report(vs, {}, {}, quality.sink());
  bounded(quality, check_testing::codequality_text(vs), "codequality");
  Pieces json;
  check::write_json(vs, check::Verdict::neutral, json.sink());
  bounded(json, check_testing::json_text(vs, check::Verdict::neutral), "json");
  check::FindingsContext context;
  context.count = vs.size();
  context.project = "proj";
  context.plugins = "python";
  Pieces human;
  check::write_human(vs, context, human.sink());
  bounded(human, check_testing::human_text(vs, context), "human");
  Pieces prompt;
  check::write_prompt(vs, context, prompt.sink());
  bounded(prompt, check_testing::prompt_text(vs, context), "prompt");
  Pieces github;
  check::write_github(vs, {}, {}, github.sink());
  bounded(github, check_testing::github_text(vs), "github");
}

}  // namespace
