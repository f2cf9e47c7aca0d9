// The Code Quality report: issues as GitLab reads them, placeless issues,
// and fingerprints kept unique.
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "cli/check/codequality.hpp"
#include "cli/check/tests/check_testing.hpp"

namespace {

using check_testing::violation;
namespace codequality = cli::check::codequality;

// Tests that check_testing::codequality_text turns violations into a Code Quality JSON array that
// matches the schema and keeps each fingerprint unique. Each issue holds check_name, description,
// fingerprint, location and severity. The fingerprint reads language:rule:location, and a repeated
// one gets a suffix. The tests cover the whole text byte for byte, an empty list, locations the
// `{target}/` prefix does not strip, and the suffix rule.
TEST(CodeQuality, IssuesWholeText) {
  auto cycle = violation("cycle.mutual", "CYC", "{target}/src/a.py", 2, "mutual cycle between a ↔ b");
  // With the line set, this issue's lines.begin is 4; the two issues without a line report begin
  // 1.
  cycle.line = 4;
  // The empty location gives an empty path and a fingerprint ending in a colon. A weight of
  // infinity, 2 or 1.2 still gives severity major, and the path drops `{target}/` while the
  // description and fingerprint keep it.
  const std::vector<graph::Violation> vs = {
      violation("check.bad", "LNT", "", std::numeric_limits<double>::infinity(), "check `bad`: invalid"),
      cycle,
      violation("threshold.file.sloc", "SIZ", "{target}/src/lib.py", 1.2, "too long"),
  };
  const std::string report = check_testing::codequality_text(vs);
  EXPECT_EQ(report,
            "[\n"
            "  {\n"
            "    \"check_name\": \"check.bad\",\n"
            "    \"description\": \"check `bad`: invalid\",\n"
            "    \"fingerprint\": \"python:check.bad:\",\n"
            "    \"location\": {\n"
            "      \"lines\": {\n"
            "        \"begin\": 1\n"
            "      },\n"
            "      \"path\": \"\"\n"
            "    },\n"
            "    \"severity\": \"major\"\n"
            "  },\n"
            "  {\n"
            "    \"check_name\": \"cycle.mutual\",\n"
            "    \"description\": \"{target}/src/a.py: mutual cycle between a ↔ b\",\n"
            "    \"fingerprint\": \"python:cycle.mutual:{target}/src/a.py\",\n"
            "    \"location\": {\n"
            "      \"lines\": {\n"
            "        \"begin\": 4\n"
            "      },\n"
            "      \"path\": \"src/a.py\"\n"
            "    },\n"
            "    \"severity\": \"major\"\n"
            "  },\n"
            "  {\n"
            "    \"check_name\": \"threshold.file.sloc\",\n"
            "    \"description\": \"{target}/src/lib.py: too long\",\n"
            "    \"fingerprint\": \"python:threshold.file.sloc:{target}/src/lib.py\",\n"
            "    \"location\": {\n"
            "      \"lines\": {\n"
            "        \"begin\": 1\n"
            "      },\n"
            "      \"path\": \"src/lib.py\"\n"
            "    },\n"
            "    \"severity\": \"major\"\n"
            "  }\n"
            "]");
  EXPECT_SCHEMA_VALID(check_testing::codequality_schema(), report);
}

TEST(CodeQuality, EmptyAndOddLocations) {
  // An empty list gives "[]" with no trailing newline.
  EXPECT_EQ(check_testing::codequality_text({}), "[]");
  // "{target}/" with nothing after it stays whole as the path, and a location outside the target
  // passes through unchanged.
  const std::vector<graph::Violation> vs = {violation("check.x", "LNT", "{target}/", 1),
                                            violation("check.x", "LNT", "ext:os", 1)};
  const auto issues = jsonio::Value::parse(check_testing::codequality_text(vs));
  EXPECT_EQ(issues[0]["location"]["path"], "{target}/");
  EXPECT_EQ(issues[1]["location"]["path"], "ext:os");
}

TEST(CodeQuality, RepeatedFingerprintsGetAStableSuffix) {
  // Two mutual cycles found at the same file, and a third with the very
  // same message.
  const std::vector<graph::Violation> vs = {
      violation("cycle.mutual", "CYC", "{target}/a.py", 2, "mutual cycle between a ↔ b"),
      violation("cycle.mutual", "CYC", "{target}/a.py", 2, "mutual cycle between a ↔ c"),
      violation("cycle.mutual", "CYC", "{target}/a.py", 2, "mutual cycle between a ↔ c"),
      violation("cycle.mutual", "CYC", "{target}/a.py", 2, "mutual cycle between a ↔ c", "go"),
  };
  const auto issues = jsonio::Value::parse(check_testing::codequality_text(vs));
  std::vector<std::string> prints;
  for (const auto& issue : issues) prints.push_back(issue["fingerprint"]);
  EXPECT_EQ(prints[0], "python:cycle.mutual:{target}/a.py");
  EXPECT_TRUE(prints[1].starts_with("python:cycle.mutual:{target}/a.py:")) << prints[1];
  // The suffix is a colon and 16 more characters, derived from the message "a ↔ c".
  EXPECT_EQ(prints[1].size(), prints[0].size() + 17);
  // The third issue repeats the second's message exactly, so it gets the second's fingerprint plus
  // ":2".
  EXPECT_EQ(prints[2], prints[1] + ":2");
  // The language "go" starts a different fingerprint, so this issue needs no suffix.
  EXPECT_EQ(prints[3], "go:cycle.mutual:{target}/a.py");
  EXPECT_EQ(std::set<std::string>(prints.begin(), prints.end()).size(), prints.size());

  // The suffix follows the message, not the place in the report.
  const std::vector<graph::Violation> reordered = {vs[0], vs[3], vs[1]};
  const auto again = jsonio::Value::parse(check_testing::codequality_text(reordered));
  // The "a ↔ c" issue is now third, behind the go one, yet its fingerprint is the same as before.
  EXPECT_EQ(again[2]["fingerprint"], prints[1]);
}

}  // namespace
