// The SARIF 2.1.0 log: its layout, the rules table, results without a
// place, URI references of odd paths, and validity against the published
// schema.
#include <cctype>
#include <limits>

#include <gtest/gtest.h>

#include "cli/check/links.hpp"
#include "cli/check/sarif.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/version.hpp"
#include "platform/json/value.hpp"

namespace {

using check_testing::violation;
namespace sarif = cli::check::sarif;

// An infinite weight, given below to the violation of a check that did not compile; its result
// carries the weight as JSON null, since JSON has no number for infinity.
constexpr double kSarifInf = std::numeric_limits<double>::infinity();

jsonio::Value parsed(const std::string& text) { return jsonio::Value::parse(text); }

// Every object in the expected text has its keys in sorted order, and the log is compared as one
// whole string, so any change of key order, indentation or spacing fails here.
TEST(SarifLog, OneCycleViolationWholeText) {
  // The {target}/ prefix is dropped from the artifact URI (src/a.py) but kept in the message,
  // which is the location, a colon and the violation's text; the weight 2 is written as 2.0.
  auto v = violation("cycle.mutual", "CYC", "{target}/src/a.py", 2, "mutual cycle between a ↔ b");
  // Written as region.startLine; a violation whose line is not set still gets startLine 1, as
  // results[0] of the placeless-results test shows.
  v.line = 7;
  cli::check::RuleSpecs specs;
  // The spec is keyed by the kind after "cycle.": its first text becomes the rule's
  // shortDescription and its second the fullDescription.
  specs.cycle_kinds["mutual"] = {"Mutual dependency", "Two modules import each other.", std::nullopt};
  // The fingerprint joins language, rule id and full location with colons; group, weight and the
  // graph name go into the result's properties.
  const std::string expected =
      "{\n"
      "  \"$schema\": \"" + std::string(sarif::kSchemaUri) + "\",\n"
      "  \"runs\": [\n"
      "    {\n"
      "      \"results\": [\n"
      "        {\n"
      "          \"level\": \"error\",\n"
      "          \"locations\": [\n"
      "            {\n"
      "              \"physicalLocation\": {\n"
      "                \"artifactLocation\": {\n"
      "                  \"uri\": \"src/a.py\"\n"
      "                },\n"
      "                \"region\": {\n"
      "                  \"startLine\": 7\n"
      "                }\n"
      "              }\n"
      "            }\n"
      "          ],\n"
      "          \"message\": {\n"
      "            \"text\": \"{target}/src/a.py: mutual cycle between a ↔ b\"\n"
      "          },\n"
      "          \"partialFingerprints\": {\n"
      "            \"vorlixRuleLocation/v1\": \"python:cycle.mutual:{target}/src/a.py\"\n"
      "          },\n"
      "          \"properties\": {\n"
      "            \"graph\": \"files\",\n"
      "            \"group\": \"CYC\",\n"
      "            \"weight\": 2.0\n"
      "          },\n"
      "          \"ruleId\": \"cycle.mutual\"\n"
      "        }\n"
      "      ],\n"
      "      \"tool\": {\n"
      "        \"driver\": {\n"
      "          \"informationUri\": \"" + cli::check::information_uri() + "\",\n"
      "          \"name\": \"vorlix\",\n"
      "          \"rules\": [\n"
      "            {\n"
      "              \"fullDescription\": {\n"
      "                \"text\": \"Two modules import each other.\"\n"
      "              },\n"
      "              \"helpUri\": \"" + cli::check::group_reference_url("CYC") + "\",\n"
      "              \"id\": \"cycle.mutual\",\n"
      "              \"properties\": {\n"
      "                \"group\": \"CYC\"\n"
      "              },\n"
      "              \"shortDescription\": {\n"
      "                \"text\": \"Mutual dependency\"\n"
      "              }\n"
      "            }\n"
      "          ],\n"
      "          \"version\": \"" + std::string(cli::program_version()) + "\"\n"
      "        }\n"
      "      }\n"
      "    }\n"
      "  ],\n"
      "  \"version\": \"2.1.0\"\n"
      "}";
  const std::string log = check_testing::sarif_text(std::span(&v, 1), specs);
  EXPECT_EQ(log, expected);
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), log);
}

// With no violations and no specs the log still has its one run, with empty results and rules
// arrays written rather than left out.
TEST(SarifLog, EmptyLog) {
  const std::string log = check_testing::sarif_text({}, {});
  const auto value = parsed(log);
  EXPECT_NE(log.find("\"results\": []"), std::string::npos);
  EXPECT_NE(log.find("\"rules\": []"), std::string::npos);
  EXPECT_EQ(value["runs"].size(), 1u);
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), log);
}

// The schema the logs are held to refuses what a SARIF 2.1.0 log may not
// be, so that a check against it is no formality.
TEST(SarifLog, TheSchemaRefusesLogsThatAreNotSarif) {
  // Each log breaks the schema once: no runs, a version other than 2.1.0, a run without its tool,
  // and an empty driver.
  const char* const not_sarif[] = {
      R"({"version": "2.1.0"})",
      R"({"version": "2.0.0", "runs": []})",
      R"({"version": "2.1.0", "runs": [{"results": []}]})",
      R"({"version": "2.1.0", "runs": [{"tool": {"driver": {}}}]})",
  };
  for (const char* log : not_sarif) {
    const auto result = check_testing::validate_json(check_testing::sarif_schema(), log);
    // checked must hold first, so a validator that could not run counts as a failure rather than
    // as a log that was refused.
    ASSERT_TRUE(result.checked) << result.detail;
    EXPECT_FALSE(result.valid) << log;
  }
}

// Eight violations of five rule ids: the rules table has one entry per id, in the order each id
// first appears, while the results keep every violation.
TEST(SarifLog, RulesInFirstOccurrenceOrderAndPlacelessResults) {
  // An empty location and an infinite weight: a check that did not compile has no place and no
  // finite weight.
  auto broken = violation("check.bad", "LNT", "", kSarifInf, "check `bad`: invalid `when` predicate: x");
  // Group TST has no section in the rule reference, yet its helpUri is still built from the group;
  // the why set next becomes the rule's fullDescription.
  auto own_why = violation("check.no_print", "TST", "{target}/t.py", 1, "prints");
  own_why.why = "Use the logger.";
  const std::vector<graph::Violation> vs = {
      violation("threshold.file.hk", "CPL", "{target}/a.py", 3),
      violation("threshold.file.hk", "CPL", "{target}/b.py", 2),
      violation("threshold.file.hk", "CPL", "{target}/c.py", 1.5),
      violation("cycle.mutual", "CYC", "{target}/a.py", 2),
      broken,
      own_why,
      violation("threshold.file.sloc", "SIZ", "{target}/", 1.1),
      violation("threshold.file.sloc", "SIZ", "ext:os", 1.1),
  };
  const std::string log = check_testing::sarif_text(vs, {});
  const auto value = parsed(log);
  const auto& run = value["runs"][0];
  std::vector<std::string> ids;
  for (const auto& rule : run["tool"]["driver"]["rules"]) ids.push_back(rule["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"threshold.file.hk", "cycle.mutual", "check.bad", "check.no_print",
                                           "threshold.file.sloc"}));
  const auto& rules = run["tool"]["driver"]["rules"];
  // Without documentation: the rule id and an empty description, or the
  // violation's own why.
  EXPECT_EQ(rules[0]["shortDescription"]["text"], "threshold.file.hk");
  EXPECT_EQ(rules[0]["fullDescription"]["text"], "");
  EXPECT_EQ(rules[3]["fullDescription"]["text"], "Use the logger.");
  EXPECT_EQ(rules[3]["helpUri"], cli::check::group_reference_url("TST"));

  const auto& results = run["results"];
  // One result per violation, none merged, so results[i] belongs to vs[i].
  ASSERT_EQ(results.size(), vs.size());
  const auto& compile_error = results[4];
  EXPECT_FALSE(compile_error.contains("locations"));
  EXPECT_EQ(compile_error["message"]["text"], "check `bad`: invalid `when` predicate: x");
  // With an empty location the fingerprint ends right after the second colon.
  EXPECT_EQ(compile_error["partialFingerprints"]["vorlixRuleLocation/v1"], "python:check.bad:");
  EXPECT_TRUE(compile_error["properties"]["weight"].is_null());
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 1);
  // Only a place inside the target is a location.
  EXPECT_FALSE(results[6].contains("locations"));
  EXPECT_FALSE(results[7].contains("locations"));
  // Without a location the message still starts with the place as given, here the external module.
  EXPECT_EQ(results[7]["message"]["text"], "ext:os: m");
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), log);
}

// RFC 3986 relative reference whose path is made of segments (no scheme,
// no authority), as SARIF's "uri-reference" requires.
bool is_relative_path_reference(const std::string& uri) {
  // RFC 3986 pchar: letters, digits, the unreserved -._~, the sub-delims, ":" and "@".
  auto pchar = [](unsigned char c) {
    return std::isalnum(c) || std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // A colon before the first slash would make the text before it read as a scheme, so it is
  // allowed only in later segments: "c:/x.py" fails, "a/b:c.py" passes.
  bool first_segment = true;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const auto c = static_cast<unsigned char>(uri[i]);
    if (c == '/') {
      first_segment = false;
    } else if (c == '%') {
      // A percent sign needs two hex digits after it: for "a%4" at i = 1, i + 2 = 3 is not below
      // the size 3, so the text is refused.
      if (i + 2 >= uri.size() || !std::isxdigit(static_cast<unsigned char>(uri[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
        return false;
      }
      i += 2;
    } else if (c == ':' && first_segment) {
      return false;
    } else if (!pchar(c) || c >= 0x80) {
      return false;
    }
  }
  return true;
}

TEST(SarifUri, EncodesOnlyWhatAPathSegmentDoesNotAllow) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // Path characters pass unchanged; every other byte is encoded with uppercase hex: space %20, #
  // %23, % %25, the two UTF-8 bytes of é as %C3%A9, and a colon only in the first segment.
  const Case cases[] = {
      {"src/a.py", "src/a.py"},
      {"pkg/sub_mod/x-1.2~b.py", "pkg/sub_mod/x-1.2~b.py"},
      {"a+b/c=d;e,f@g!$&'()*.py", "a+b/c=d;e,f@g!$&'()*.py"},
      {"my dir/a b.py", "my%20dir/a%20b.py"},
      {"notes#1.py", "notes%231.py"},
      {"100%/x.py", "100%25/x.py"},
      {"what?.py", "what%3F.py"},
      {"back\\slash.py", "back%5Cslash.py"},
      {"caf\xc3\xa9.py", "caf%C3%A9.py"},
      {"c:/x.py", "c%3A/x.py"},
      {"a/b:c.py", "a/b:c.py"},
      {"[x]{y}<z>|^`\".py", "%5Bx%5D%7By%7D%3Cz%3E%7C%5E%60%22.py"},
  };
  for (const Case& c : cases) {
    const std::string uri = sarif::uri_from_path(c.path);
    EXPECT_EQ(uri, c.uri) << c.path;
    EXPECT_TRUE(is_relative_path_reference(uri)) << uri;
  }
}

// A check's group is the project's own text; in "helpUri" it is encoded.
TEST(SarifUri, HelpUriEncodesTheGroup) {
  // With an empty group the URL ends where the fragment would start, so each case appends its
  // expected fragment to it.
  const std::string section = cli::check::group_reference_url("");
  // The group is lower-cased and then percent-encoded: "My Group" gives my%20group, a newline %0A,
  // while the hex digits of encoded bytes stay upper case.
  const struct {
    const char* group;
    const char* fragment;
  } cases[] = {
      {"CPX", "cpx"},
      {"My Group", "my%20group"},
      {"a,b\nc", "a,b%0Ac"},
      {"50%#1?", "50%25%231%3F"},
      {"caf\xc3\xa9", "caf%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sarif::help_uri(c.group), section + c.fragment) << c.group;
    // A rule with no spec takes the same encoded helpUri from its violation's group.
    const auto rule = sarif::rule_object(violation("check.x", c.group, "{target}/a.py", 1), {});
    EXPECT_EQ(rule["helpUri"], section + c.fragment) << c.group;
  }
  // A group with a space and a trailing newline still yields a log the schema accepts.
  const std::vector<graph::Violation> one = {violation("check.x", "two words\n", "{target}/a.py", 1)};
  const std::string log = check_testing::sarif_text(one, {});
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), log);
}

TEST(SarifUri, OddPathsStillMakeAValidLog) {
  const std::vector<graph::Violation> vs = {
      violation("threshold.file.sloc", "SIZ", "{target}/my dir/notes #1 100%.py", 2),
      violation("threshold.file.sloc", "SIZ", "{target}/caf\xc3\xa9.py", 2),
  };
  const std::string log = check_testing::sarif_text(vs, {});
  const auto value = parsed(log);
  // Space, # and % in the path become %20, %23 and %25, and the {target}/ prefix is dropped.
  EXPECT_EQ(value["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "my%20dir/notes%20%231%20100%25.py");
  // The message keeps the location as it is.
  EXPECT_EQ(value["runs"][0]["results"][0]["message"]["text"], "{target}/my dir/notes #1 100%.py: m");
  EXPECT_SCHEMA_VALID(check_testing::sarif_schema(), log);
}

}  // namespace
