/*
 * Tests the helpers that trace where rule settings come from. rules_tables gathers each layer's
 * `rules` tables by canonical plugin name. rule_setting turns a rule id into the key path of its
 * setting. rule_sources joins typed options with file tables, and rule_origin then reports which
 * layer supplies a given language's rule. The tests build layers from TOML text through
 * rules_layer, and the first test registers the test plugins before reading a layer that names an
 * alias.
 */
#include "cli/config/rule_sources.hpp"

#include <gtest/gtest.h>

#include "cli/config/tests/test_plugins.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {
namespace {

// A parse failure is reported with the offending text, but the test keeps going.
toml::table rules_layer(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table.ok()) << text;
  return std::move(table).value();
}

// Each `rules` table of a layer, by canonical table name: an alias's table
// joins its language's, and tables without rules are left out.
TEST(RuleSources, RulesTablesOfALayer) {
  testing::register_test_plugins();
  const auto tables = rules_tables(rules_layer(
      "[plugins]\nenabled = [\"md\"]\n"
      "[plugins.base.rules.cycles]\nchain = 1\n"
      "[plugins.markdown.rules.thresholds.file]\nloc = 5\n"
      "[plugins.md.rules.cycles]\nmutual = true\n"
      "[plugins.python.ignore]\ntests = false\n"));
  // Python has only an `ignore` table, so it is left out, and the `markdown` alias folds into
  // `md`, leaving two entries.
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables.at("base"), rules_layer("cycles.chain = 1\n"));
  // The alias's `thresholds` and md's own `cycles` end up merged in a single table.
  EXPECT_EQ(tables.at("md"), rules_layer("cycles.mutual = true\nthresholds.file.loc = 5\n"));
  EXPECT_TRUE(rules_tables(toml::table{}).empty());
}

TEST(RuleSources, SettingOfARuleId) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(rule_setting("cycle.mutual"), (Keys{"cycles", "mutual"}));
  // Only the first two parts are split: "threshold.file.x.y" gives thresholds, file, then "x.y"
  // kept whole, while "threshold.sloc" lacks a third part and gives nothing.
  EXPECT_EQ(rule_setting("threshold.file.x.y"), (Keys{"thresholds", "file", "x.y"}));
  EXPECT_EQ(rule_setting("check.no_print"), (Keys{"checks", "no_print"}));
  EXPECT_EQ(rule_setting("threshold.sloc"), std::nullopt);
  EXPECT_EQ(rule_setting("other"), std::nullopt);
}

// The layer in force, highest first: typed for the language, typed for
// every language, the language's table (the file's over the built-in one),
// then [plugins.base] (likewise); a key typed below a check counts for it.
TEST(RuleSources, OriginOfTheValueInForce) {
  TypedRules typed;
  // Each entry pairs a setting path with the option text that set it, and that text is what
  // rule_origin reports back.
  typed.every_origin = {{"rules.thresholds.file.sloc", "--threshold file.sloc=1"},
                        {"rules.checks.x.when", "--config rules.checks.x.when=true"}};
  typed.language_origin["go"] = {{"rules.thresholds.file.sloc", "--config plugins.go.rules.thresholds.file.sloc=2"}};
  std::map<std::string, toml::table> files;
  files.emplace("python", rules_layer("cycles.chain = 2\n"));
  files.emplace("base", rules_layer("thresholds.file.loc = 9\nchecks.y.when = \"true\"\n"));
  const RuleSources sources = rule_sources(typed, files);
  // "check.x" is set through a key below it (`when`), while "check.xy" shows that a rule id is
  // matched whole, not by prefix.
  const struct {
    const char* lang;
    const char* rule;
    RuleSetBy by;
    const char* option;
  } cases[] = {
      {"go", "threshold.file.sloc", RuleSetBy::typed_for_language, "--config plugins.go.rules.thresholds.file.sloc=2"},
      {"python", "threshold.file.sloc", RuleSetBy::typed_for_all, "--threshold file.sloc=1"},
      {"python", "check.x", RuleSetBy::typed_for_all, "--config rules.checks.x.when=true"},
      {"python", "check.xy", RuleSetBy::nothing, ""},
      {"python", "check.y", RuleSetBy::file_base, ""},
      {"python", "cycle.chain", RuleSetBy::file_language, ""},
      {"go", "cycle.chain", RuleSetBy::builtin_base, ""},
      {"md", "cycle.chain", RuleSetBy::builtin_language, ""},
      {"md", "threshold.file.loc", RuleSetBy::file_base, ""},
      {"python", "cycle.unknown", RuleSetBy::nothing, ""},
      {"python", "other", RuleSetBy::nothing, ""},
  };
  for (const auto& c : cases) {
    const RuleOrigin origin = rule_origin(sources, c.lang, c.rule);
    EXPECT_EQ(origin.by, c.by) << c.lang << " " << c.rule;
    EXPECT_EQ(origin.option, c.option) << c.lang << " " << c.rule;
  }
}

}  // namespace
}  // namespace cli::config
