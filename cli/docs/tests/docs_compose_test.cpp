// Names, composition of a language document over its base, and preparation
// of a document for printing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/docs/compose.hpp"
#include "cli/docs/names.hpp"
#include "cli/docs/text.hpp"

namespace cli::docs {
namespace {

TEST(DocNames, ReduceAndCanonicalId) {
  EXPECT_EQ(reduce_doc_name("Fan-in"), "fanin");
  EXPECT_EQ(reduce_doc_name("fan_in"), "fanin");
  EXPECT_EQ(reduce_doc_name("Ärger 42"), "rger42");
  struct Case {
    std::string_view name;
    std::optional<std::string> id;
  };
  for (const Case& c : std::vector<Case>{{"fan_out", "Fan-out"},
                                         {"Fan-Out", "Fan-out"},
                                         {"fanout", "Fan-out"},
                                         {"FAN IN", "Fan-in"},
                                         {"ai", "AI"},
                                         {"adp", "ADP"},
                                         {"hk", "HK"},
                                         {"METRICS", "metrics"},
                                         {"sloc", std::nullopt},
                                         {"", std::nullopt},
                                         {"--", std::nullopt}}) {
    EXPECT_EQ(canonical_base_doc_id(c.name), c.id) << c.name;
  }
}

TEST(DocNames, RelativePathOfADocumentationLink) {
  EXPECT_EQ(doc_rel_path("https://vorlix.dev/docs/plugins/rust/ADP.md"), "rust/ADP.md");
  EXPECT_EQ(doc_rel_path("x/plugins/a/plugins/  base/KISS.md trailing"), "base/KISS.md");
  EXPECT_EQ(doc_rel_path("https://vorlix.dev/docs/rust/ADP.md"), std::nullopt);
  EXPECT_EQ(doc_rel_path("https://vorlix.dev/docs/plugins/   "), std::nullopt);
}

TEST(DocNames, DisplayNames) {
  EXPECT_EQ(language_display_name("cpp"), "C++");
  EXPECT_EQ(language_display_name("csharp"), "C#");
  EXPECT_EQ(language_display_name("ts"), "TypeScript");
  EXPECT_EQ(language_display_name("cobol"), "cobol");
}

constexpr std::string_view kBase =
    "# Topic — Title\n"
    "\n"
    "Intro paragraph.\n"
    "\n"
    "## Alpha\n"
    "alpha one\n"
    "alpha two\r\n"
    "\n"
    "## Beta\n"
    "beta text with a marker and an end\n"
    "## Alpha\n"
    "alpha again\n";

TEST(DocCompose, IncludesSectionsAndKeepsOwnTitle) {
  const auto composed = compose_with_base(
      "# Topic (in Rust)\n\nOwn intro.\n\n<!-- doc:base \"Beta\" -->\n   <!-- doc:base \"Alpha\" -->\n\n\n\n## Own\nown "
      "text\n\n\n",
      kBase, "Rust");
  ASSERT_TRUE(composed.ok()) << composed.error().message();
  EXPECT_EQ(*composed,
            "# Topic (in Rust)\n\nOwn intro.\n\n## Beta\nbeta text with a marker and an end\n\n## Alpha\nalpha one\n"
            "alpha two\n\n## Alpha\nalpha again\n\n## Own\nown text\n");
}

TEST(DocCompose, TakesTheBaseTitleWhenTheHeadHasNone) {
  for (std::string_view doc : {"<!-- doc:base \"Beta\" -->\n", "Stray text.\n## Own\nx\n"}) {
    const auto composed = compose_with_base(doc, kBase, "Rust");
    ASSERT_TRUE(composed.ok()) << composed.error().message();
    EXPECT_TRUE(composed->starts_with("# Topic — Title (in Rust)\n\nIntro paragraph.\n\n## ")) << *composed;
    EXPECT_EQ(composed->find("Stray"), std::string::npos);
  }
}

TEST(DocCompose, FromAndToCutASection) {
  const auto cut =
      compose_with_base("# T\n<!-- doc:base \"Beta\" from \"marker\" to \"an\" -->\n", kBase, "Rust");
  ASSERT_TRUE(cut.ok()) << cut.error().message();
  EXPECT_EQ(*cut, "# T\n\nmarker an\n");
  const auto lf = compose_with_base("# T\n<!-- doc:base \"Alpha\" from \"one\\nalpha\" -->\n", kBase, "Rust");
  ASSERT_TRUE(lf.ok()) << lf.error().message();
  EXPECT_EQ(*lf, "# T\n\none\nalpha two\n\n## Alpha\nalpha again\n");
}

TEST(DocCompose, IncludeLineErrors) {
  struct Case {
    std::string_view line;
    std::string_view message;
  };
  for (const Case& c : std::vector<Case>{
           {"<!-- doc:base Beta -->", "doc:base needs a quoted section name: \"<!-- doc:base Beta -->\""},
           {"<!-- doc:base \"Beta -->", "doc:base needs a quoted section name: \"<!-- doc:base \\\"Beta -->\""},
           {"<!-- doc:base \"Beta\" since \"x\" -->",
            "unknown doc:base clause \"since\" in \"<!-- doc:base \\\"Beta\\\" since \\\"x\\\" -->\""},
           {"<!-- doc:base \"Beta\" since -->",
            "doc:base since needs a quoted phrase: \"<!-- doc:base \\\"Beta\\\" since -->\""},
           {"<!-- doc:base \"Gamma\" -->", "doc:base names a section absent from base: \"Gamma\""},
           {"<!-- doc:base \"Beta\" from \"zzz\" -->", "doc:base from phrase not in \"Beta\": \"zzz\""},
           {"<!-- doc:base \"Beta\" from \"end\" to \"marker\" -->", "doc:base to phrase not in \"Beta\": \"marker\""},
       }) {
    const auto composed = compose_with_base("# T\n" + std::string(c.line) + "\n", kBase, "Rust");
    ASSERT_FALSE(composed.ok()) << c.line;
    EXPECT_EQ(composed.error().message(), c.message);
  }
}

TEST(DocCompose, IncludeLinesNeedSixteenCharacters) {
  const auto shorter = compose_with_base("# T\n<!-- doc:base->\n", kBase, "Rust");
  ASSERT_TRUE(shorter.ok());
  EXPECT_EQ(*shorter, "# T\n\n<!-- doc:base->\n");
  const auto sixteen = compose_with_base("# T\n<!-- doc:base-->\n", kBase, "Rust");
  ASSERT_FALSE(sixteen.ok());
  EXPECT_EQ(sixteen.error().message(), "doc:base needs a quoted section name: \"<!-- doc:base-->\"");
}

TEST(DocPrepare, CutsTheSelectionBlockOnlyInOrder) {
  EXPECT_EQ(prepare_doc_text("a  \n<!-- ai:select-start -->\nx\n<!-- ai:select-end -->\n\n b", "rust"), "a\n\nb");
  for (std::string_view text : {"a <!-- ai:select-end --> b <!-- ai:select-start --> c", "a <!-- ai:select-end --> b"}) {
    EXPECT_EQ(prepare_doc_text(text, "rust"), text);
  }
}

TEST(DocPrepare, IndexListsEveryBaseDocumentButThePlaybook) {
  const std::string index = prepare_doc_text("<!-- doc:tldr-index -->", "rust");
  const auto lines = split_lines(index);
  std::vector<std::string> ids;
  for (std::string_view line : lines) {
    const auto at = line.rfind(' ');
    ids.emplace_back(line.substr(at + 1, line.size() - at - 2));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"ADP", "Cognitive", "CoI", "CPX", "Cyclomatic", "DIP", "DRY", "Fan-in",
                                           "Fan-out", "HK", "ISP", "KISS", "LoD", "LSP", "metrics", "MISU", "OCP",
                                           "SRP", "YAGNI"}));
  EXPECT_EQ(lines.front(), "### ADP — Acyclic Dependencies Principle Full doc: `vorlix docs rust ADP`");
  EXPECT_EQ(lines[14], "### How a line is counted Full doc: `vorlix docs rust metrics`");
  const std::string twice = prepare_doc_text("<!-- doc:tldr-index -->\n--\n<!-- doc:tldr-index -->", "base");
  EXPECT_EQ(twice.find("<!--"), std::string::npos);
  EXPECT_EQ(split_lines(twice).size(), 2 * lines.size() + 1);
}

}  // namespace
}  // namespace cli::docs
