// The document of a principle or metric, for every principle and metric of
// the nine languages; override files; and the numbers the documents state
// (formulas of the metric catalogue, the counts of the worked example).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "cli/docs/catalog.hpp"
#include "cli/docs/library.hpp"
#include "cli/docs/names.hpp"
#include "cli/docs/render.hpp"
#include "cli/docs/tests/docs_testing.hpp"
#include "cli/docs/text.hpp"
#include "graph/builtin/specs.hpp"
#include "plugins/languages/python/dialect.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/rust/metrics.hpp"

namespace cli::docs {
namespace {

// Fixture that registers the nine test plugins, so each language's catalog can be built from its
// key.
class DocRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }
};

// With no newline, `find` returns npos and the whole text is the first line.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// A missing document yields an empty title, which fails any comparison with a real one.
std::string title_of(std::string_view path) { return first_line(embedded_docs().find(path).value_or("")); }

// The folder of a language's documents: that of its first principle linked
// outside "base", or "base".
std::string doc_folder(const DocsCatalog& catalog) {
  for (const api::Principle& principle : catalog.principles) {
    // Principles with no link, or whose link gives no relative path, are skipped.
    const auto rel = principle.doc_url ? doc_rel_path(*principle.doc_url) : std::nullopt;
    // The folder is the text before the first slash: "rust/KISS.md" gives "rust", while
    // "base/CPX.md" is passed over.
    if (rel && rel->find('/') != std::string::npos && !rel->starts_with("base/")) return rel->substr(0, rel->find('/'));
  }
  return "base";
}

// The title a document prints with: a language document's own title, or the
// base title with the language named when it takes the base one; the base
// title when the folder has no such document.
std::string expected_title(std::string_view folder, const std::string& id) {
  // The base title is fetched first, because both fallbacks below return it.
  const std::string base = title_of("base/" + id + ".md");
  const std::string path = std::string(folder) + "/" + id + ".md";
  // When a language has no document of its own for this id, the base one prints under its plain
  // title.
  if (folder == "base" || !embedded_docs().find(path)) return base;
  const std::string own = title_of(path);
  // A language document that opens with its own heading keeps it. Otherwise the base title is
  // named for the language, e.g. `# KISS — Keep It Simple, Stupid (in Rust)`.
  return own.starts_with("# ") ? own : base + " (in " + std::string(language_display_name(folder)) + ")";
}

TEST_F(DocRender, EveryPrincipleOfEveryLanguageRenders) {
  std::vector<std::string_view> languages(testing::kLanguages.begin(), testing::kLanguages.end());
  languages.push_back("base");
  for (std::string_view lang : languages) {
    const DocsCatalog catalog = build_docs_catalog(lang, std::nullopt);
    // Every catalog, "base" included, has 13 principles; the ASSERT stops at the first language
    // that differs.
    ASSERT_EQ(catalog.principles.size(), 13U) << lang;
    for (const api::Principle& principle : catalog.principles) {
      const auto doc = render_principle_doc(catalog.principles, catalog.metrics, catalog.templates, principle.id);
      ASSERT_TRUE(doc.ok()) << lang << " " << principle.id << ": " << doc.error().message();
      EXPECT_EQ(first_line(*doc), expected_title(doc_folder(catalog), principle.id)) << lang << " " << principle.id;
    }
  }
}

TEST_F(DocRender, EveryMetricRendersItsDocumentOrTheNoDocError) {
  // Maps the six documented metric keys to the id of the document each renders.
  const std::map<std::string, std::string> documented = {{"cognitive", "Cognitive"}, {"cyclomatic", "Cyclomatic"},
                                                         {"fan_in", "Fan-in"},       {"fan_out", "Fan-out"},
                                                         {"hk", "HK"},               {"cycle", "ADP"}};
  for (std::string_view lang : testing::kLanguages) {
    const DocsCatalog catalog = build_docs_catalog(lang, std::nullopt);
    for (const auto& [key, spec] : catalog.metrics) {
      // The lookup uses the metric key, not a principle id.
      const auto doc = render_principle_doc(catalog.principles, catalog.metrics, catalog.templates, key);
      const auto id = documented.find(key);
      if (id != documented.end()) {
        ASSERT_TRUE(doc.ok()) << lang << " " << key << ": " << doc.error().message();
        EXPECT_EQ(first_line(*doc), expected_title(doc_folder(catalog), id->second)) << lang << " " << key;
      } else {
        ASSERT_FALSE(doc.ok()) << lang << " " << key;
        // The error lists the known principles in catalog order, starting with CPX, ADP and SRP.
        EXPECT_TRUE(doc.error().message().starts_with("no principle or metric doc for \"" + key +
                                                      "\". Known principles: CPX, ADP, SRP"))
            << doc.error().message();
      }
    }
  }
}

TEST_F(DocRender, RustPrinciplesLinkIntoTheRustFolder) {
  const DocsCatalog rust = build_docs_catalog("rust", std::nullopt);
  const auto kiss = std::find_if(rust.principles.begin(), rust.principles.end(),
                                 [](const api::Principle& p) { return p.id == "KISS"; });
  ASSERT_NE(kiss, rust.principles.end());
  ASSERT_TRUE(kiss->doc_url.has_value());
  // `doc_rel_path` turns the link into the path within the embedded documents.
  EXPECT_EQ(doc_rel_path(*kiss->doc_url), "rust/KISS.md");
  const DocsCatalog c = build_docs_catalog("c", std::nullopt);
  // C's first principle links to the base document rather than to a C folder.
  EXPECT_EQ(doc_rel_path(*c.principles.front().doc_url), "base/CPX.md");
}

TEST_F(DocRender, NamesAndFallbacks) {
  const DocsCatalog rust = build_docs_catalog("rust", std::nullopt);
  // The metric key, its capitalised form and the principle id in lowercase all resolve to the Rust
  // ADP document.
  for (std::string_view name : {"cycle", "Cycle", "adp"}) {
    const auto doc = render_principle_doc(rust.principles, rust.metrics, rust.templates, name);
    ASSERT_TRUE(doc.ok()) << name;
    EXPECT_EQ(first_line(*doc), expected_title("rust", "ADP"));
  }
  // A principle without a link falls through to the base document of its id.
  std::vector<api::Principle> bare = {{"KISS", "", "Keep it simple", "", std::nullopt, "cognitive", {}}};
  // With no metrics or templates, the id alone finds the base document.
  const auto kiss = render_principle_doc(bare, {}, {}, "kiss");
  ASSERT_TRUE(kiss.ok());
  EXPECT_EQ(first_line(*kiss), "# KISS — Keep It Simple, Stupid");
  // Base documents are found without any principle or metric.
  const auto hk = render_principle_doc({}, {}, {}, "H-K");
  ASSERT_TRUE(hk.ok());
  EXPECT_EQ(first_line(*hk), "# HK — Henry–Kafura");
  const auto none = render_principle_doc(bare, {}, {}, "No\tSuch");
  ASSERT_FALSE(none.ok());
  // The tab is escaped as `\t` in the message, and only the given principles are listed as known.
  EXPECT_EQ(none.error().message(), "no principle or metric doc for \"No\\tSuch\". Known principles: KISS");
  // The playbook is prepared with "base" in its index lines.
  const auto ai = render_principle_doc({}, {}, {}, "ai");
  ASSERT_TRUE(ai.ok());
  EXPECT_NE(ai->find("Full doc: `vorlix docs base KISS`"), std::string::npos);
  // Preparation leaves no `ai:select` markers in the playbook.
  EXPECT_EQ(ai->find("ai:select"), std::string::npos);
}

// The docs command prints the composed Rust document for the language's
// alias: its own title, and no include line left.
TEST_F(DocRender, DocsCommandPrintsTheRustDocumentOfAnAlias) {
  // "rs" is an alias that resolves to rust; each subject's document must carry the Rust title.
  for (const auto& [subject, title] : {std::pair{"KISS", "# KISS — Keep It Simple, Stupid (in Rust)\n"},
                                       std::pair{"hk", "# HK — Henry–Kafura (in Rust)\n"}}) {
    ::testing::internal::CaptureStdout();
    const auto run = run_docs(Docs{"rs", subject, {}});
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(run.ok()) << run.error().message();
    const auto doc = out.find(title);
    // The title is either at the very start or directly after a `---` line, as with a metric page
    // that has its own header.
    EXPECT_TRUE(doc == 0 || (doc != std::string::npos && out.substr(0, doc).ends_with("\n---\n\n"))) << out;
    // Composition has replaced every `doc:base` include line.
    EXPECT_EQ(out.find("doc:base"), std::string::npos) << out;
    EXPECT_EQ(out.find("<lang>"), std::string::npos) << out;
  }
}

TEST_F(DocRender, OverrideFilesReplaceTheDocument) {
  // The process id in the name keeps test programs running at once from sharing the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vorlix-docs-override-" + std::to_string(::getpid()) + ".md");
  // The override holds an include line that points at nothing; it comes back verbatim, so an
  // override is printed as written and never composed.
  std::ofstream(file) << "# Our ADP\n<!-- doc:base \"Absent\" -->\n";
  const DocsCatalog rust = build_docs_catalog("rust", std::nullopt);
  config::TemplatesConfig templates;
  // Overrides are keyed by language, then by principle id, and hold a file path.
  templates.languages["rust"]["ADP"] = file.string();
  const auto doc = render_principle_doc(rust.principles, rust.metrics, templates, "ADP");
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_EQ(*doc, "# Our ADP\n<!-- doc:base \"Absent\" -->\n");
  // Once the file is removed, rendering fails; the first entry of the error chain names the path
  // and `rust/ADP`.
  std::filesystem::remove(file);
  const auto unreadable = render_principle_doc(rust.principles, rust.metrics, templates, "ADP");
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().chain().front(), "reading template override " + file.string() + " for rust/ADP");
}

// A missing path gives an empty view, so the searches below fail their checks rather than crash.
std::string_view doc(std::string_view path) { return embedded_docs().find(path).value_or(""); }

TEST(DocNumbers, FormulasAreTheCatalogues) {
  // The documented formulas are taken from the built-in node attribute specs, so the text must
  // match what the graph computes.
  auto [specs, groups] = graph::builtin::builtin_node_attributes();
  const std::string_view metrics = doc("base/metrics.md");
  for (std::string_view key : {"length", "vocabulary", "volume", "effort", "bugs", "time", "cyclomatic", "hk"}) {
    const auto& formula = specs.at(std::string(key)).formula;
    ASSERT_TRUE(formula.has_value()) << key;
    // Each formula must appear verbatim, wrapped in backticks, in the metric catalogue.
    EXPECT_NE(metrics.find("`" + *formula + "`"), std::string_view::npos) << key << ": " << *formula;
  }
  for (std::string_view path : {"base/HK.md", "base/Fan-in.md", "base/Fan-out.md", "base/AI.md"}) {
    // The HK formula, unquoted, must appear in each document that explains or cites HK.
    EXPECT_NE(doc(path).find(*specs.at("hk").formula), std::string_view::npos) << path;
  }
  EXPECT_NE(doc("base/Cyclomatic.md").find("`cyclomatic = " + *specs.at("cyclomatic").formula + "`"),
            std::string_view::npos);
}

// The worked examples of the counting documents, measured by the Python
// engine, give the totals the documents state; `loc` as the language counts
// it (Python: the line feeds plus one; Rust: the lines as written).
TEST(DocNumbers, WorkedExampleTotalsAreTheEnginesCounts) {
  using Measure = std::optional<api::AstMetrics> (*)(std::string_view);
  // A worked example: the document, the opening line of its code fence, the engine that measures
  // it, and which rule gives `loc`.
  struct Example {
    std::string_view path;
    std::string_view fence;
    Measure measure;
    bool feeds_plus_one;
  };
  // A captureless lambda converts to the plain function pointer `Measure`.
  const Measure python = [](std::string_view text) {
    return plugins::engine::file_metrics(text, plugins::python::dialect::build());
  };
  const Measure rust = [](std::string_view text) { return plugins::rust::file_metrics(text); };
  for (const auto& [path, fence, measure, feeds_plus_one] : {Example{"base/metrics.md", "```python\n", python, true},
                                                             Example{"python/metrics.md", "```python\n", python, true},
                                                             Example{"rust/metrics.md", "```rust\n", rust, false}}) {
    const std::string_view text = doc(path);
    // Only the first fence of the given language holds the worked example.
    const auto open = text.find(fence);
    ASSERT_NE(open, std::string_view::npos) << path;
    const auto body = open + fence.size();
    // The example runs from the line after the fence to the next closing `` ```\n ``.
    const std::string_view example = text.substr(body, text.find("```\n", body) - body);
    const auto measured = measure(example);
    ASSERT_TRUE(measured.has_value()) << path;

    std::map<std::string, double> stated;
    const auto totals = text.find("## The totals\n");
    ASSERT_NE(totals, std::string_view::npos) << path;
    // The totals section runs up to the next `## ` heading; when none follows, `substr` clamps to
    // the end of the text.
    const std::string section(text.substr(totals, text.find("\n## ", totals + 1) - totals));
    // Matches table rows of the form `` | `key` | digits | ``; the key goes into group 1 and the
    // count into group 2.
    const std::regex row(R"(\| `(\w+)` \| (\d+) \|)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), row); it != std::sregex_iterator(); ++it) {
      stated[(*it)[1]] = std::stod((*it)[2]);
    }
    const std::map<std::string, double> all = {
        {"loc", feeds_plus_one ? static_cast<double>(plugins::shared::line_count(example))
                               : static_cast<double>(split_lines(example).size())},
        {"sloc", measured->sloc},
        {"cloc", measured->cloc},
        {"blank", measured->blank},
        {"lloc", measured->lloc},
        {"tloc", measured->tloc},
        {"spaces", measured->spaces},
        {"branches", measured->branches},
        {"cognitive", measured->cognitive},
    };
    // The line counts are always stated; the complexity counts where a
    // document states them.
    std::map<std::string, double> counted;
    for (const auto& [key, value] : all) {
      // `loc`, `sloc`, `cloc`, `lloc`, `tloc` and `blank` must always be stated. A stated key
      // outside `all` also fails the comparison below.
      const bool line_count = key.ends_with("loc") || key == "blank";
      if (line_count || stated.contains(key)) counted[key] = value;
    }
    EXPECT_EQ(stated, counted) << path;
  }
}

// The before and after sketches of base/Cognitive.md score what the text
// says they score.
TEST(DocNumbers, CognitiveSketchesScoreAsStated) {
  const std::string_view text = doc("base/Cognitive.md");
  std::vector<double> scores;
  for (auto open = text.find("```python\n"); open != std::string_view::npos; open = text.find("```python\n", open + 1)) {
    // 10 is the length of the fence line "```python\n", so the body starts right after it.
    const auto body = open + 10;
    const auto measured =
        plugins::engine::file_metrics(text.substr(body, text.find("```\n", body) - body), plugins::python::dialect::build());
    ASSERT_TRUE(measured.has_value());
    scores.push_back(measured->cognitive);
  }
  // The sketches are measured in document order: the first, before the change, scores 14 and the
  // second, after it, 5.
  EXPECT_EQ(scores, (std::vector<double>{14, 5}));
  EXPECT_NE(text.find(": 14 for twelve lines."), std::string_view::npos);
  EXPECT_NE(text.find(": 5 in all, down from 14,"), std::string_view::npos);
}

// The Rust sketches score what rust/Cognitive.md says they score.
TEST(DocNumbers, RustCognitiveSketchesScoreAsStated) {
  const std::string_view text = doc("rust/Cognitive.md");
  std::vector<double> scores;
  for (auto open = text.find("```rust\n"); open != std::string_view::npos; open = text.find("```rust\n", open + 1)) {
    // 8 is the length of "```rust\n".
    const auto body = open + 8;
    const auto measured = plugins::rust::file_metrics(text.substr(body, text.find("```\n", body) - body));
    ASSERT_TRUE(measured.has_value());
    scores.push_back(measured->cognitive);
  }
  // As with Python: the first sketch (before) scores 10 and the second (after) 3, and the prose
  // must state both numbers.
  EXPECT_EQ(scores, (std::vector<double>{10, 3}));
  EXPECT_NE(text.find("The sketch below scores 10 before and 3 after"), std::string_view::npos);
}

}  // namespace
}  // namespace cli::docs
