// Rule documentation from the snapshot's specifications, and the links that
// derive from the documentation base.
#include <gtest/gtest.h>

#include "cli/check/links.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "graph/checks/text.hpp"
#include "plugins/config/layers.hpp"

namespace {

using cli::check::RuleDoc;
using cli::check::rule_doc;

// Specs are merged across languages in map key order, go before python, so python's "sloc"
// description wins. The "functions" level is not read, so "function lines" never appears.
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
  // operator[] adds a default rust snapshot. Having no files level, it is left out of
  // specs.languages, which holds 2 entries.
  languages["rust"];  // no files level

  const auto specs = cli::check::collect_rule_specs(languages);
  EXPECT_EQ(specs.metrics.at("sloc").description, "python lines");
  EXPECT_EQ(specs.metrics.at("hk").description, "go hk");
  EXPECT_EQ(specs.cycle_kinds.at("chain").label, "Chain");
  // Each language keeps its own, and its violations read them.
  EXPECT_EQ(specs.languages.size(), 2u);
  // Each language reads its own description first. python has no "hk", so it falls back to the
  // merged one taken from go.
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
  // "<br>" becomes "\n" and "{lang}" becomes the language passed in. With no label or name set,
  // the title stays nullopt.
  EXPECT_EQ(rule_doc("threshold.file.cyclomatic", "go", specs),
            (RuleDoc{std::nullopt, "Paths.\nEach `if`.", "Split go.\nThen check."}));
  EXPECT_EQ(rule_doc("cycle.mutual", "go", specs), (RuleDoc{"Mutual", "A.\nB.", "Run go.\nAgain."}));
}

// A finding repeats its rule's texts: each is cut at the bound of a
// finding's texts, ending in "…", and the doc says it was.
TEST(RuleDocs, TextsPastTheBoundOfAFindingAreCut) {
  cli::check::RuleSpecs specs;
  api::AttributeSpec long_spec;
  long_spec.label = "Long";
  long_spec.description = std::string(20'000, 'd');
  long_spec.remediation = "Short.";
  specs.metrics["long"] = long_spec;
  api::AttributeSpec short_spec;
  short_spec.description = "Short.";
  specs.metrics["short"] = short_spec;
  // A cycle kind holds a label, a why and a fix, in that order; here the label runs past the
  // bound.
  specs.cycle_kinds["chain"] = {std::string(9'000, 't'), "Why.", "Fix."};

  const auto long_doc = rule_doc("threshold.file.long", "go", specs);
  ASSERT_TRUE(long_doc && long_doc->why);
  // `cut` is set when any text was shortened. Here the description was cut while the remediation
  // "Short." was kept whole.
  EXPECT_TRUE(long_doc->cut);
  EXPECT_LE(long_doc->why->size(), graph::checks::kRenderedTextLimit);
  // The cut keeps the start of the text and ends in "…", and its total byte size stays within
  // kRenderedTextLimit.
  EXPECT_TRUE(long_doc->why->ends_with(std::string(100, 'd') + "…"));
  EXPECT_EQ(long_doc->fix, "Short.");
  const auto chain = rule_doc("cycle.chain", "go", specs);
  EXPECT_TRUE(chain->cut);
  EXPECT_TRUE(chain->title->ends_with("t…"));
  EXPECT_FALSE(rule_doc("threshold.file.short", "go", specs)->cut);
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
  // A metric's name outranks its label as the title. Without a remediation, the fix is a generated
  // prompt command naming the language and the metric. An empty cycle kind gives an empty RuleDoc,
  // not a prompt. An unknown kind or metric gives nullopt. "threshold.file.", "check." and a bare
  // metric id all resolve to the same metric.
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
  // The expected base is read from the built-in Base configuration, so the test follows whatever
  // value it holds.
  const auto* configured =
      plugins::config::builtin(plugins::config::Chain::Base).get_as<std::string>("doc_base");
  ASSERT_NE(configured, nullptr);
  EXPECT_EQ(cli::check::doc_base(), configured->get());
  EXPECT_EQ(cli::check::rule_reference_url(), configured->get() + "/vorlix-cli/ERRORS.md");
  // The group anchor is lower-cased: "CYC" becomes "group-cyc" and "Tst2" becomes "group-tst2".
  EXPECT_EQ(cli::check::group_reference_url("CYC"), configured->get() + "/vorlix-cli/ERRORS.md#group-cyc");
  EXPECT_EQ(cli::check::group_reference_url("Tst2"), configured->get() + "/vorlix-cli/ERRORS.md#group-tst2");
  EXPECT_TRUE(configured->get().starts_with(cli::check::information_uri()));

  // The origin is the scheme and host, with the path, query and fragment dropped. Text with no
  // scheme comes back unchanged.
  EXPECT_EQ(cli::check::url_origin("https://example.org/docs/plugins"), "https://example.org");
  EXPECT_EQ(cli::check::url_origin("https://example.org"), "https://example.org");
  EXPECT_EQ(cli::check::url_origin("https://example.org?q#f"), "https://example.org");
  EXPECT_EQ(cli::check::url_origin("no-scheme/path"), "no-scheme/path");
}

}  // namespace
