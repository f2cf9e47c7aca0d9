// The pages of the docs command, built from a language's catalog.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/config/languages.hpp"
#include "cli/docs/catalog.hpp"
#include "cli/docs/command.hpp"
#include "cli/docs/compose.hpp"
#include "cli/docs/library.hpp"
#include "cli/docs/pages.hpp"
#include "cli/docs/tests/docs_testing.hpp"
#include "cli/docs/text.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/document.hpp"

namespace cli::docs {
namespace {

// Fixture for the page tests: registering the test plugins before the suite's first test lets
// `build_docs_catalog` find every built-in language by its key.
class DocPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }
};

// Checks the page order: the header line, a blank line, the category blocks, then the closing
// hint; an unknown subject still prints the whole catalog.
TEST_F(DocPages, CatalogPage) {
  const DocsCatalog catalog = build_docs_catalog("python", std::nullopt);
  const std::string page = catalog_page(catalog, "python", std::nullopt);
  const auto lines = split_lines(page);
  EXPECT_EQ(lines[0], "vorlix docs python <subject> — print a reference doc to stdout (no analysis).");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "  complexity — per-function branching, nesting & size");
  // Searching for the whole run, rather than for each line, also checks that a metric sits
  // directly under its category heading, indented four spaces as `key: label`.
  EXPECT_NE(page.find("\n  coupling — how tightly modules depend on each other\n    - cycle: Dependency cycle\n"),
            std::string::npos);
  // The principles block follows an empty line, unlike the categories before it, and lists CPX
  // before ADP as the catalog holds them.
  EXPECT_NE(page.find("\n\n  principles — SOLID & related design principles\n    - CPX: Reduce Complexity\n"
                      "    - ADP: Acyclic Dependencies Principle\n"),
            std::string::npos);
  EXPECT_EQ(lines.back(),
            "Call `docs python` with any name above — e.g. `docs python principles`, `docs python KISS`, `docs python "
            "cloc`, `docs python complexity`. Also `docs python ai` (the agent playbook) and `docs python metrics` (the "
            "full metric index).");
  // An unknown subject is not an error: the page begins with the complaint and a blank line, then
  // continues with the normal catalog header.
  const std::string unknown = catalog_page(catalog, "python", "xyz");
  EXPECT_TRUE(unknown.starts_with("Unknown docs subject `xyz` for language `python`.\n\nvorlix docs python"));
}

// C and C++ say under the first line which files they read and how an
// include finds its file; the other languages say nothing there.
TEST_F(DocPages, CatalogOfCAndCppSaysWhatTheyRead) {
  for (const char* lang : {"c", "cpp"}) {
    const std::string page = catalog_page(build_docs_catalog(lang, std::nullopt), lang, std::nullopt);
    const auto lines = split_lines(page);
    EXPECT_EQ(lines[1], "") << lang;
    EXPECT_TRUE(lines[2].starts_with("Files: ")) << lang;
    EXPECT_NE(page.find("outnumber its C sources (.c)"), std::string::npos) << lang;
    EXPECT_NE(page.find("takes its extensions from the other's built-in list"), std::string::npos) << lang;
    EXPECT_NE(page.find("each folder named `include` at any depth"), std::string::npos) << lang;
    EXPECT_NE(page.find("beside the including file, then in those same folders"), std::string::npos) << lang;
    EXPECT_NE(page.find("\n\n  complexity — per-function branching"), std::string::npos) << lang;
  }
  const std::string go = catalog_page(build_docs_catalog("go", std::nullopt), "go", std::nullopt);
  EXPECT_EQ(split_lines(go)[2], "  complexity — per-function branching, nesting & size");
}

TEST_F(DocPages, CategoryAndMetricPages) {
  const DocsCatalog catalog = build_docs_catalog("rust", std::nullopt);
  // A category page is the category's label, its description, a blank line, then the metric list.
  const std::string loc = category_page(catalog, "loc");
  EXPECT_TRUE(loc.starts_with("Lines of Code\nphysical line counts\n\nMetrics — print one with `vorlix docs <lang> "
                              "<metric>`:\n  - blank: Blank lines — "))
      << loc;
  // The `<br>` breaks in metric descriptions never reach a printed page.
  EXPECT_EQ(loc.find("<br>"), std::string::npos);
  const std::string sloc = metric_page(catalog, "SLOC");
  // The metric is looked up as "SLOC" but printed under its key `sloc`, so the lookup ignores
  // case.
  EXPECT_TRUE(sloc.starts_with("# sloc: Source lines (SLOC)\n\nCategory: loc — Lines of Code\n\n")) << sloc;
  // `sloc` has no document of its own, so nothing is appended and no `---` separator appears.
  EXPECT_EQ(sloc.find("---"), std::string::npos);
  const std::string hk = metric_page(catalog, "hk");
  EXPECT_TRUE(hk.starts_with("# hk: God-object risk (HK)\n\nCategory: coupling — Coupling\n\n")) << hk;
  // A metric with a formula and a document prints the formula line, then `---`, then the whole HK
  // document.
  EXPECT_NE(hk.find("\n\nFormula: sloc × (fan_in × fan_out)²\n\n---\n\n# HK — Henry–Kafura"), std::string::npos);
  const std::string cognitive = metric_page(catalog, "cognitive");
  // A description that spans lines keeps its line break in the page.
  EXPECT_NE(cognitive.find("top to bottom.\nLike `cyclomatic`"), std::string::npos) << cognitive;
  const std::string cycle = metric_page(catalog, "cycle");
  EXPECT_TRUE(cycle.starts_with("# cycle: Dependency cycle (Cycle)\n")) << cycle;
  // `cycle` is documented by the ADP principle's document rather than one named after the metric.
  EXPECT_NE(cycle.find("---\n\n# ADP — Acyclic Dependencies Principle"), std::string::npos);
}

// A catalog built by hand, with fields left empty, shows the fallbacks the pages use.
TEST_F(DocPages, HandMadeCatalog) {
  DocsCatalog catalog;
  api::AttributeSpec& same = catalog.metrics["same"];
  // When the short name equals the name it is not repeated, so the heading reads `Same` where `hk`
  // reads `God-object risk (HK)`.
  same.name = same.short_ = "Same";
  // `odd` is not a known category, so its label falls back to the key and prints as `odd — odd`.
  same.group = "odd";
  api::AttributeSpec& free = catalog.metrics["free"];
  free.label = "Free";
  free.description = "loose<br>second";
  // A metric with neither a name nor a label is left out of the index: only `same` and `free`
  // appear.
  catalog.metrics["hidden"] = api::AttributeSpec{};
  EXPECT_EQ(metric_page(catalog, "same"), "# same: Same\n\nCategory: odd — odd\n");
  // Named groups come first; metrics without a group are collected last under `(uncategorized)`.
  EXPECT_EQ(metric_index(catalog), "\n  odd — odd\n    - same: Same\n\n  (uncategorized)\n    - free: Free\n");
  EXPECT_EQ(category_page(catalog, "odd"), "odd\n\nMetrics — print one with `vorlix docs <lang> <metric>`:\n"
                                           "  - same: Same\n");
  // With no principles, the list prints a placeholder rather than an empty section.
  EXPECT_EQ(principles_page(catalog), "Principles — print one with `vorlix docs <lang> <ID>`:\n\n"
                                      "  (none — this plugin defines no principles)\n");
  catalog.principles.push_back({"ZZZ", "", "ZZZ — Made up", "Do it.", std::nullopt, "sloc", {}});
  // The lowercase id `zzz` still finds `ZZZ`. The page is the heading with id and title, the sort
  // metric, then the prompt.
  EXPECT_EQ(principle_page(catalog, "zzz"), "# ZZZ: ZZZ — Made up\n\nSort metric: `sloc`\n\nDo it.\n");
  // In the list, the title's leading `ZZZ — ` is dropped, since the id already precedes it.
  EXPECT_EQ(principles_page(catalog), "Principles — print one with `vorlix docs <lang> <ID>`:\n\n  - ZZZ: Made up\n");
}

TEST_F(DocPages, ProjectMetricsAndPrinciples) {
  config::ProjectConfig project;
  // Three project metrics test the three cases: a new one, one reusing a built-in key, and one
  // with graph scope.
  auto table = tomlio::parse(R"(
    [metrics.twice]
    formula_cel = "sloc * 2.0"
    name = "Twice"
    group = "loc"
    [metrics.hk]
    formula_cel = "1.0"
    name = "Not HK"
    [metrics.whole]
    formula_cel = "1.0"
    scope = "graph"
    [principles.ZZZ]
    title = "ZZZ — Made up"
    prompt = "Do it."
    sort_metric = "sloc"
  )");
  ASSERT_TRUE(table.ok()) << table.error().message();
  // Project settings reach the catalog through the plugin table stored under the language's key.
  project.config.plugins.lang_tables["python"] = std::move(*table);
  const DocsCatalog catalog = build_docs_catalog("python", project);
  EXPECT_EQ(catalog.metrics.at("twice").name, "Twice");
  // A project metric whose key is built in does not rename it; the built-in `hk` keeps its name.
  EXPECT_EQ(catalog.metrics.at("hk").name, "God-object risk");
  // A metric with graph scope is not listed among the documented metrics.
  EXPECT_FALSE(catalog.metrics.contains("whole"));
  // Project principles are appended after the built-in ones.
  EXPECT_EQ(catalog.principles.back().id, "ZZZ");
  EXPECT_EQ(principle_page(catalog, "ZZZ"), "# ZZZ: ZZZ — Made up\n\nSort metric: `sloc`\n\nDo it.\n");
}

// What `docs` prints passes through the escape of texts shown to people:
// no page it can print from the built-in documents and configuration loses
// or changes a character to it, and a project's own writing in other
// scripts and emoji prints as written.
TEST_F(DocPages, EveryBuiltInPagePrintsAsWritten) {
  // A page passes only if it has no control characters in multi-line mode and escaping leaves it
  // byte for byte the same.
  const auto expect_unchanged = [](std::string_view page, const std::string& what) {
    EXPECT_FALSE(text::has_controls(page, text::kMultiLine)) << what;
    EXPECT_EQ(text::escape_controls(page, text::kMultiLine), page) << what;
  };
  std::size_t pages = 0;
  for (const DocEntry entry : embedded_docs()) {
    expect_unchanged(entry.text, std::string(entry.path));
    ++pages;
  }
  // The catalogs checked are "base" plus each of the nine languages, ten in all.
  std::vector<std::string_view> keys = {"base"};
  keys.insert(keys.end(), testing::kLanguages.begin(), testing::kLanguages.end());
  for (std::string_view key : keys) {
    const std::string lang(key);
    const DocsCatalog catalog = build_docs_catalog(key, std::nullopt);
    std::vector<std::pair<std::string, std::string>> printed = {
        {"catalog", catalog_page(catalog, key, std::nullopt)},
        {"metrics", metrics_page(catalog)},
        {"principles", principles_page(catalog)},
        {"ai", prepare_doc_text(*embedded_docs().find("base/AI.md"), key)}};
    for (const std::string& category : category_keys(catalog)) printed.emplace_back(category, category_page(catalog, category));
    for (const auto& [metric, definition] : catalog.metrics) printed.emplace_back(metric, metric_page(catalog, metric));
    for (const auto& principle : catalog.principles) printed.emplace_back(principle.id, principle_page(catalog, principle.id));
    for (const auto& [what, page] : printed) {
      // Each page goes through `doc_for_print`, as the command prints it, so the language
      // substitution is checked too.
      expect_unchanged(doc_for_print(page, key), lang + " " + what);
      ++pages;
    }
  }
  // The lower bound catches loops that silently iterate over nothing.
  EXPECT_GT(pages, 500u);

  DocsCatalog own;
  // This title and prompt mix zero-width joiners, a non-joiner, combining marks and tag
  // characters, all of which must pass the escape unchanged.
  own.principles.push_back({"FAM", "", "FAM — \U0001F468\u200D\U0001F469\u200D\U0001F467 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
                            "\u0915\u094D\u200D\u0937 \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
                            std::nullopt, "sloc", {}});
  // `doc_for_print` keeps the page's own final newline rather than adding a second.
  EXPECT_EQ(doc_for_print(principle_page(own, "FAM"), "rust"),
            "# FAM: FAM — \U0001F468\u200D\U0001F469\u200D\U0001F467 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645\n\n"
            "Sort metric: `sloc`\n\n\u0915\u094D\u200D\u0937 \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F\n");
}

TEST(DocPrint, LangIsReplacedButForBase) {
  // Every `<lang>` is replaced, and a page without a final newline gets one.
  EXPECT_EQ(doc_for_print("a <lang> b <lang>", "rust"), "a rust b rust\n");
  // For "base", `<lang>` stays literal, and an existing final newline is not doubled.
  EXPECT_EQ(doc_for_print("a <lang>\n", "base"), "a <lang>\n");
  // An empty page prints as a single newline.
  EXPECT_EQ(doc_for_print("", "rust"), "\n");
}

TEST(DocListing, ListingAndNotALanguage) {
  // The languages are given unsorted; the listing puts "base" first and then the rest in
  // alphabetical order.
  const std::vector<std::string> registered = {"rust", "c", "python"};
  const std::vector<std::string> detected = {"python"};
  EXPECT_EQ(language_listing(registered, detected),
            "plugins (languages):\n"
            " - base — the language-agnostic catalog (shared defaults)\n"
            " - c\n"
            " - python — detected in this project\n"
            " - rust\n"
            "\n"
            "Run:\n"
            "    vorlix docs <lang>            # the full subject catalog\n"
            "    vorlix docs <lang> <subject>  # a metric / principle / category, or `ai`\n");
  // With detected languages, the hint names those. With none, it falls back to the list string
  // passed in, printed verbatim.
  EXPECT_EQ(not_a_language_message("KISS", detected, "c, python (py)"),
            "`KISS` is not a language — docs are per-language, so the language comes first:\n"
            "  vorlix docs <lang> KISS\n"
            "This project's languages: python (or `base` for the language-agnostic docs).");
  EXPECT_EQ(not_a_language_message("KISS", {}, "c, python (py)"),
            "`KISS` is not a language — docs are per-language, so the language comes first:\n"
            "  vorlix docs <lang> KISS\n"
            "Available languages: c, python (py) (or `base` for the language-agnostic docs).");
}

}  // namespace
}  // namespace cli::docs
