// Rule documentation from the snapshot's specifications, and the links that
// derive from the documentation base.
#include <gtest/gtest.h>

#include "cli/check/links.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "plugins/config/layers.hpp"

namespace {

using cli::check::RuleDoc;
using cli::check::rule_doc;

TEST(RuleDocs, CollectedFromFilesLevelsLaterLanguageWins) {
  graph::LevelGraph go;
  go.node_attributes["sloc"].description = "go lines";
  go.node_attributes["hk"].description = "go hk";
  go.cycle_kinds["chain"].label = "Chain";
  graph::LevelGraph python;
  python.node_attributes["sloc"].description = "python lines";
  graph::LevelGraph functions;
  functions.node_attributes["sloc"].description = "function lines";

  std::map<std::string, graph::LanguageSnapshot> languages;
  languages.emplace("go", check_testing::language_with(go));
  languages.emplace("python", check_testing::language_with(python));
  languages["python"].graphs.emplace("functions", functions);
  languages["rust"];  // no files level

  const auto specs = cli::check::collect_rule_specs(languages);
  EXPECT_EQ(specs.metrics.at("sloc").description, "python lines");
  EXPECT_EQ(specs.metrics.at("hk").description, "go hk");
  EXPECT_EQ(specs.cycle_kinds.at("chain").label, "Chain");
  // Each language keeps its own, and its violations read them.
  EXPECT_EQ(specs.languages.size(), 2u);
  EXPECT_EQ(rule_doc("threshold.file.sloc", "go", specs)->why, "go lines");
  EXPECT_EQ(rule_doc("threshold.file.sloc", "python", specs)->why, "python lines");
  EXPECT_EQ(rule_doc("threshold.file.hk", "python", specs)->why, "go hk");
  EXPECT_EQ(rule_doc("cycle.chain", "python", specs)->title, "Chain");
}

// The texts are written for the page, whose line break is "<br>": the
// documentation is plain text with line feeds.
TEST(RuleDocs, TheTextsArePlain) {
  cli::check::RuleSpecs specs;
  api::AttributeSpec spec;
  spec.description = "Paths.<br>Each `if`.";
  spec.remediation = "Split {lang}.<br>Then check.";
  specs.metrics["cyclomatic"] = spec;
  specs.cycle_kinds["mutual"] = {"Mutual", "A.<br>B.", "Run {lang}.<br>Again."};
  EXPECT_EQ(rule_doc("threshold.file.cyclomatic", "go", specs),
            (RuleDoc{std::nullopt, "Paths.\nEach `if`.", "Split go.\nThen check."}));
  EXPECT_EQ(rule_doc("cycle.mutual", "go", specs), (RuleDoc{"Mutual", "A.\nB.", "Run go.\nAgain."}));
}

TEST(RuleDocs, CycleAndMetricRules) {
  cli::check::RuleSpecs specs;
  specs.cycle_kinds["mutual"] = {"Mutual", "Two import each other.", "Split the {lang} module, {lang}!"};
  specs.cycle_kinds["chain"] = {};
  api::AttributeSpec hk;
  hk.label = "HK";
  hk.name = "God-object risk";
  hk.description = "Too central.";
  specs.metrics["hk"] = hk;
  api::AttributeSpec bare;
  bare.label = "Bare";
  specs.metrics["bare"] = bare;
  specs.metrics["whole"] = {};
  api::AttributeSpec fixable;
  fixable.remediation = "Shorten it in {lang}.";
  specs.metrics["fixable"] = fixable;

  struct Case {
    const char* rule;
    std::optional<RuleDoc> doc;
  };
  const Case cases[] = {
      {"cycle.mutual", RuleDoc{"Mutual", "Two import each other.", "Split the rust module, rust!"}},
      {"cycle.chain", RuleDoc{}},
      {"cycle.lib", std::nullopt},
      {"threshold.file.hk",
       RuleDoc{"God-object risk", "Too central.",
               "Run `vorlix report --plugins rust --prompt hk` to generate an AI fix-prompt."}},
      {"threshold.file.bare",
       RuleDoc{"Bare", std::nullopt, "Run `vorlix report --plugins rust --prompt bare` to generate an AI fix-prompt."}},
      {"check.whole",
       RuleDoc{std::nullopt, std::nullopt,
               "Run `vorlix report --plugins rust --prompt whole` to generate an AI fix-prompt."}},
      {"threshold.file.fixable", RuleDoc{std::nullopt, std::nullopt, "Shorten it in rust."}},
      {"check.no_such_metric", std::nullopt},
      {"hk", RuleDoc{"God-object risk", "Too central.",
                     "Run `vorlix report --plugins rust --prompt hk` to generate an AI fix-prompt."}},
  };
  for (const Case& c : cases) EXPECT_EQ(rule_doc(c.rule, "rust", specs), c.doc) << c.rule;
}

TEST(Links, DeriveFromTheDocumentationBase) {
  const auto* configured =
      plugins::config::builtin(plugins::config::Chain::Base).get_as<std::string>("doc_base");
  ASSERT_NE(configured, nullptr);
  EXPECT_EQ(cli::check::doc_base(), configured->get());
  EXPECT_EQ(cli::check::rule_reference_url(), configured->get() + "/vorlix-cli/ERRORS.md");
  EXPECT_EQ(cli::check::group_reference_url("CYC"), configured->get() + "/vorlix-cli/ERRORS.md#group-cyc");
  EXPECT_EQ(cli::check::group_reference_url("Tst2"), configured->get() + "/vorlix-cli/ERRORS.md#group-tst2");
  EXPECT_TRUE(configured->get().starts_with(cli::check::information_uri()));

  EXPECT_EQ(cli::check::url_origin("https://example.org/docs/plugins"), "https://example.org");
  EXPECT_EQ(cli::check::url_origin("https://example.org"), "https://example.org");
  EXPECT_EQ(cli::check::url_origin("https://example.org?q#f"), "https://example.org");
  EXPECT_EQ(cli::check::url_origin("no-scheme/path"), "no-scheme/path");
}

}  // namespace
