// Principles with their documentation links, and metric description overrides.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/toml/document.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/principles.hpp"

namespace plugins::config {
namespace {

// This parses a test text; a parse failure is reported and gives an empty table, so the test keeps
// running.
toml::table parse(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table) << table.error().message();
  return table ? std::move(table).value() : toml::table{};
}

// SRP carries connections and an unknown nested key that decoding must pass over. DRY has neither,
// so its connections decode as empty.
constexpr std::string_view kTwoPrinciples = R"(
[[principles]]
id = "SRP"
title = "S"
sort_metric = "sloc"
connections = ["in", "out"]
prompt = "p"
unknown = { nested = true }
[[principles]]
id = "DRY"
title = "D"
sort_metric = "sloc"
prompt = "q"
)";

std::vector<std::string> urls(std::string_view routing) {
  const toml::table table = parse(std::string(routing) + std::string(kTwoPrinciples));
  std::vector<std::string> out;
  for (const api::Principle& p : principles(table)) out.push_back(p.doc_url.value_or("<none>"));
  return out;
}

TEST(Principles, DocumentLinksFollowTheRouting) {
  using V = std::vector<std::string>;
  struct Case {
    std::string_view routing;
    V expected;
  };
  // The cases trace the routing. With doc_base B a link is B/<folder>/<id>.md, and the folder is
  // doc_lang only when doc_overrides is "*" or an array holding that id (a non-string element such
  // as 3 is passed over). Otherwise the folder is "base", which is also the case for "**", a bare
  // id string, or a doc_lang that is absent or not a string. A doc_base that is absent or not a
  // string gives no link at all.
  const std::vector<Case> cases{
      {"doc_base = \"B\"\ndoc_lang = \"rust\"\ndoc_overrides = \"*\"", {"B/rust/SRP.md", "B/rust/DRY.md"}},
      {"doc_base = \"B\"\ndoc_lang = \"rust\"", {"B/base/SRP.md", "B/base/DRY.md"}},
      {"doc_base = \"B\"\ndoc_lang = \"rust\"\ndoc_overrides = [\"DRY\", 3]",
       {"B/base/SRP.md", "B/rust/DRY.md"}},
      {"doc_base = \"B\"\ndoc_overrides = \"*\"", {"B/base/SRP.md", "B/base/DRY.md"}},
      {"doc_base = \"B\"\ndoc_lang = \"rust\"\ndoc_overrides = \"**\"", {"B/base/SRP.md", "B/base/DRY.md"}},
      {"doc_base = \"B\"\ndoc_lang = \"rust\"\ndoc_overrides = \"SRP\"", {"B/base/SRP.md", "B/base/DRY.md"}},
      {"doc_base = \"B\"\ndoc_lang = 7\ndoc_overrides = \"*\"", {"B/base/SRP.md", "B/base/DRY.md"}},
      {"doc_lang = \"rust\"\ndoc_overrides = \"*\"", {"<none>", "<none>"}},
      {"doc_base = 1\ndoc_lang = \"rust\"", {"<none>", "<none>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(urls(c.routing), c.expected) << c.routing;
}

// The label is taken from the id. Without routing keys there is no link, and connections keep
// their listed order. An empty table gives no principles.
TEST(Principles, RecordsAreBuiltFromTheEntries) {
  const auto list = principles(parse(kTwoPrinciples));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (api::Principle{"SRP", "SRP", "S", "p", std::nullopt, "sloc", {"in", "out"}}));
  EXPECT_EQ(list[1].label, "DRY");
  EXPECT_TRUE(list[1].connections.empty());
  EXPECT_TRUE(principles(toml::table{}).empty());
}

// `try_principles` reports a shape error under the "[[principles]] shape" label. The cause names
// the entry by index, or the whole key when it is not an array.
TEST(Principles, WronglyShapedEntriesFail) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const std::vector<Case> cases{
      {"[[principles]]\nid = \"X\"\ntitle = \"T\"\nsort_metric = \"m\"",
       "missing field `prompt`\nin `principles[0]`"},
      {"[[principles]]\nid = 1", "invalid type: integer `1`, expected a string\nin `principles[0].id`"},
      {"principles = \"SRP\"", "expected a sequence\nin `principles`"},
  };
  for (const Case& c : cases) {
    auto list = try_principles(parse(c.text));
    ASSERT_FALSE(list) << c.text;
    EXPECT_EQ(list.error().chain().front(), "[[principles]] shape");
    EXPECT_NE(list.error().cause().find(c.message), std::string::npos) << list.error().cause();
  }
}

// A project's principles are a table keyed by id; the core overlays them, so
// such a table gives no entries and never stops the program.
TEST(Principles, ATableOfPrinciplesGivesNone) {
  // The project's form is a table of principles keyed by id, not an array, and it yields an empty
  // list rather than an error.
  auto list = try_principles(parse("[principles.SRP]\ntitle = \"mine\""));
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_TRUE(list->empty());
}

// Every chain ships the same 13 principles in this order. A chain's link folder is its own only
// where its layer routes overrides there: JavaScript and TypeScript share "ts", and the other
// chains listed use "base". Every prompt must be non-empty and must not end in a newline.
TEST(Principles, TheShippedCatalogue) {
  const std::vector<std::string> ids{"CPX", "ADP",  "SRP", "OCP",  "LSP", "ISP",  "DIP",
                                     "DRY", "KISS", "LoD", "MISU", "CoI", "YAGNI"};
  struct Case {
    Chain chain;
    std::string_view folder;
  };
  const std::vector<Case> cases{
      {Chain::Base, "base"},     {Chain::C, "base"},        {Chain::Cpp, "base"},  {Chain::CSharp, "base"},
      {Chain::Go, "base"},       {Chain::Markdown, "base"}, {Chain::Rust, "rust"}, {Chain::Python, "python"},
      {Chain::JavaScript, "ts"}, {Chain::TypeScript, "ts"},
  };
  for (const Case& c : cases) {
    const auto list = principles(builtin(c.chain));
    ASSERT_EQ(list.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(list[i].id, ids[i]);
      EXPECT_EQ(list[i].doc_url,
                "https://vorlix.dev/docs/plugins/" + std::string(c.folder) + "/" + ids[i] + ".md");
      EXPECT_FALSE(list[i].prompt.empty());
      EXPECT_NE(list[i].prompt.back(), '\n') << ids[i];
    }
  }
  // The base chain is checked by position: index 1 is ADP and index 9 is the Law of Demeter.
  const auto base = principles(builtin(Chain::Base));
  EXPECT_EQ(base[1].title, "ADP — Acyclic Dependencies Principle");
  EXPECT_EQ(base[1].connections, std::vector<std::string>{"common"});
  EXPECT_EQ(base[9].title, "Law of Demeter — Principle of Least Knowledge");
  EXPECT_EQ(base[0].prompt,
            "These modules are too complex and I want to reduce their complexity.\n"
            "Reduce it by splitting large units into smaller single-responsibility ones,\n"
            "extracting repeated patterns into shared helpers, flattening deeply nested\n"
            "control flow, and breaking large functions into focused helpers.");
  // ADP's prompt has twelve lines, two of them empty.
  EXPECT_EQ(std::count(base[1].prompt.begin(), base[1].prompt.end(), '\n'), 11);
  // Line breaks inside a prompt are kept, including the blank line between paragraphs.
  EXPECT_NE(base[1].prompt.find("DAG. When module A depends\non module B"), std::string::npos);
  EXPECT_NE(base[1].prompt.find("functionality.\n\nWhen splitting"), std::string::npos);
}

// Only `description` is replaced; `label` and `formula` are kept. A metric whose override has no
// description is left as it was, and an override for an unknown metric is ignored rather than
// added, so the map stays at two entries.
TEST(SpecOverrides, ReplaceOnlyDescriptionsOfKnownMetrics) {
  api::AttributeSpecs specs;
  specs["eta1"].label = "η₁";
  specs["eta1"].description = "old";
  specs["eta1"].formula = "formula";
  specs["sloc"] = api::AttributeSpec{};
  const toml::table table = parse(R"(
[specs.eta1]
description = "new"
[specs.sloc]
other = "no description"
[specs.absent]
description = "nothing to replace"
)");
  const api::AttributeSpecs out = apply_spec_overrides(specs, table);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at("eta1").description, "new");
  EXPECT_EQ(out.at("eta1").label, "η₁");
  EXPECT_EQ(out.at("eta1").formula, "formula");
  EXPECT_EQ(out.at("sloc"), specs.at("sloc"));
  // An empty table returns the specs unchanged.
  EXPECT_EQ(apply_spec_overrides(specs, toml::table{}), specs);

  // A metric without a description gains one.
  api::AttributeSpecs bare{{"eta1", api::AttributeSpec{}}};
  EXPECT_EQ(apply_spec_overrides(bare, table).at("eta1").description, "new");
}

TEST(SpecOverrides, WronglyShapedSpecsFail) {
  // A spec given as a string instead of a table fails under the "[specs] shape" label, and the
  // cause carries its path.
  auto overrides = try_spec_overrides(parse("[specs]\neta1 = \"text\""));
  ASSERT_FALSE(overrides);
  EXPECT_EQ(overrides.error().chain().front(), "[specs] shape");
  EXPECT_NE(overrides.error().cause().find("in `specs.eta1`"), std::string::npos);
}

TEST(SpecOverrides, ShippedLayersRewordTheirTokens) {
  const auto rust = spec_overrides(builtin(Chain::Rust));
  EXPECT_EQ(
      rust.at("eta2").description,
      "Distinct operands (η₂): the count of unique operand texts. Rust counts identifiers, `self`, the `_` "
      "wildcard, and literals — string, raw-string, integer, float, boolean and char.");
  // Every grammar language words eta1, eta2, cyclomatic and branches for its
  // own tokens and decision points, over n1 and n2 of the base.
  for (const Chain chain : {Chain::Rust, Chain::C, Chain::Cpp, Chain::JavaScript, Chain::TypeScript, Chain::CSharp,
                            Chain::Go, Chain::Python}) {
    // `rfind(prefix, 0) == 0` is a starts-with test, because `rfind` tries only position 0. The
    // cyclomatic text is searched anywhere instead, since its sentence need not open the
    // description.
    const auto specs = spec_overrides(builtin(chain));
    EXPECT_EQ(
        specs.at("eta1").description->rfind("Distinct operators (η₁): the count of unique operator token "
                                            "kinds. ",
                                            0),
        0u);
    EXPECT_EQ(specs.at("eta2").description->rfind("Distinct operands (η₂): the count of unique operand texts. ", 0),
              0u);
    EXPECT_EQ(specs.at("n1").description->rfind("Total operators (N₁): ", 0), 0u);
    EXPECT_EQ(specs.at("n2").description->rfind("Total operands (N₂): ", 0), 0u);
    EXPECT_NE(specs.at("cyclomatic").description->find("A function starts at 1 and gains 1 per decision point: "),
              std::string::npos);
    EXPECT_EQ(specs.at("branches").description->rfind("Decision points: ", 0), 0u);
  }
}

// What each language's texts say it counts: its own decision points, and
// where its lines differ from the catalogue's (Rust's test code, Python's
// docstrings). A text a layer adds later changes none of these.
TEST(SpecOverrides, ShippedTextsSayWhatEachLanguageCounts) {
  const struct {
    Chain chain;
    std::string key;
    std::vector<std::string> says;
  } cases[] = {
      {Chain::Rust, "branches", {"an `if let` too", "`loop`", "each arm of a `match`", "each `?`"}},
      {Chain::Rust, "sloc", {"`#[cfg(test)]` / `#[test]` items are excluded"}},
      {Chain::Rust, "lloc", {"production code only"}},
      {Chain::Rust, "cloc", {"production code only"}},
      {Chain::Rust, "blank", {"production code only"}},
      {Chain::Python, "branches", {"each `if` and `elif`", "each `except`", "A `match` and its `case` arms add nothing"}},
      {Chain::Python, "sloc", {"the lines of a docstring", "which count as comment lines"}},
      {Chain::Python, "cloc", {"of docstrings"}},
      {Chain::Go, "branches", {"each `case` of an expression `switch`, a type `switch` or a `select` (not `default`)"}},
      {Chain::C, "branches", {"each `case` and `default` label of a `switch`", "(in an `#if` too)"}},
      {Chain::Cpp, "branches", {"an `if constexpr` too", "each `catch`", "(not `and` / `or` spelt out)"}},
      {Chain::CSharp, "branches", {"`foreach`", "each arm of a `switch` expression", "(not `??`"}},
      {Chain::JavaScript, "branches", {"`for…of`", "each `case` of a `switch` (not `default`)", "(not `??`)"}},
      {Chain::TypeScript, "branches", {"`for…of`", "each `case` of a `switch` (not `default`)", "(not `??`)"}},
      {Chain::Markdown, "cyclomatic", {"A Markdown document has no decision points"}},
      {Chain::Markdown, "branches", {"a Markdown document has no decision points"}},
      {Chain::Markdown, "n1", {"Total operators (N₁)"}},
  };
  // A missing key fails the case before its fragments are checked. An absent description reads as
  // empty, so every fragment for it then fails.
  for (const auto& c : cases) {
    const auto specs = spec_overrides(builtin(c.chain));
    const auto found = specs.find(c.key);
    ASSERT_NE(found, specs.end()) << c.key;
    const std::string text = found->second.description.value_or("");
    for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << c.key << ": " << part;
  }
}

}  // namespace
}  // namespace plugins::config
