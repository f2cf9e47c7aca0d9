// Names, composition of a language document over its base, and preparation
// of a document for printing.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/docs/compose.hpp"
#include "cli/docs/library.hpp"
#include "cli/docs/names.hpp"
#include "cli/docs/text.hpp"

namespace cli::docs {
namespace {

// The cases below show reduce_doc_name lowercasing and dropping every character that is not an
// ASCII letter or digit. In "Ärger 42" that drops the "Ä" and the space, giving "rger42".
TEST(DocNames, ReduceAndCanonicalId) {
  EXPECT_EQ(reduce_doc_name("Fan-in"), "fanin");
  EXPECT_EQ(reduce_doc_name("fan_in"), "fanin");
  EXPECT_EQ(reduce_doc_name("Ärger 42"), "rger42");
  struct Case {
    std::string_view name;
    std::optional<std::string> id;
  };
  // canonical_base_doc_id maps any spelling that reduces to the same letters as a base id onto
  // that id's exact spelling. For example, "FAN IN" reduces to "fanin", which gives "Fan-in". A
  // name that matches no id, such as "sloc", an empty name, or "--" (which reduces to nothing)
  // gives nullopt.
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

// As the cases show, the path comes after the last "plugins/", skipping leading spaces and
// stopping at the next space. A link with no "plugins/", or with only spaces after it, gives
// nullopt.
TEST(DocNames, RelativePathOfADocumentationLink) {
  EXPECT_EQ(doc_rel_path("https://vorlix.dev/docs/plugins/rust/ADP.md"), "rust/ADP.md");
  EXPECT_EQ(doc_rel_path("x/plugins/a/plugins/  base/KISS.md trailing"), "base/KISS.md");
  EXPECT_EQ(doc_rel_path("https://vorlix.dev/docs/rust/ADP.md"), std::nullopt);
  EXPECT_EQ(doc_rel_path("https://vorlix.dev/docs/plugins/   "), std::nullopt);
}

// Known language keys get their display name; an unknown key, such as "cobol", comes back
// unchanged.
TEST(DocNames, DisplayNames) {
  EXPECT_EQ(language_display_name("cpp"), "C++");
  EXPECT_EQ(language_display_name("csharp"), "C#");
  EXPECT_EQ(language_display_name("ts"), "TypeScript");
  EXPECT_EQ(language_display_name("cobol"), "cobol");
}

// A small base document with a CRLF line inside "Alpha", no blank line between "Beta" and the next
// heading, and two sections both named "Alpha".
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

// The head keeps its own title and intro. Each include line, even an indented one, is replaced by
// every base section of that name, heading included, in the order the include lines appear. So
// "Alpha" brings both Alpha sections. The '\r' is dropped, runs of blank lines shrink to one, and
// the result ends with a single newline.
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

// When the head does not open with a "# " title, the base title plus " (in Rust)" and the base
// intro are used. Any head text before the first section or include line, such as "Stray text.",
// is dropped.
TEST(DocCompose, TakesTheBaseTitleWhenTheHeadHasNone) {
  for (std::string_view doc : {"<!-- doc:base \"Beta\" -->\n", "Stray text.\n## Own\nx\n"}) {
    const auto composed = compose_with_base(doc, kBase, "Rust");
    ASSERT_TRUE(composed.ok()) << composed.error().message();
    EXPECT_TRUE(composed->starts_with("# Topic — Title (in Rust)\n\nIntro paragraph.\n\n## ")) << *composed;
    EXPECT_EQ(composed->find("Stray"), std::string::npos);
  }
}

// "from" and "to" keep the section body from the start of the first phrase through the end of the
// second, found after it, with no heading. In "beta text with a marker and an end", "marker"
// starts the cut and the next "an" lies inside "and", giving "marker an".
TEST(DocCompose, FromAndToCutASection) {
  const auto cut =
      compose_with_base("# T\n<!-- doc:base \"Beta\" from \"marker\" to \"an\" -->\n", kBase, "Rust");
  ASSERT_TRUE(cut.ok()) << cut.error().message();
  EXPECT_EQ(*cut, "# T\n\nmarker an\n");
  // The C++ "\\n" puts a backslash and "n" in the include line, and that matches a line break.
  // With no "to", the cut runs to the end of the first Alpha section, and the second Alpha section
  // follows whole under its heading.
  const auto lf = compose_with_base("# T\n<!-- doc:base \"Alpha\" from \"one\\nalpha\" -->\n", kBase, "Rust");
  ASSERT_TRUE(lf.ok()) << lf.error().message();
  EXPECT_EQ(*lf, "# T\n\none\nalpha two\n\n## Alpha\nalpha again\n");
}

TEST(DocCompose, IncludeLineErrors) {
  struct Case {
    std::string_view line;
    std::string_view message;
  };
  // Each message quotes the offending include line, with its inner quotes backslash-escaped. A
  // "to" phrase is searched for only after the "from" match, so "marker", which comes before
  // "end", is reported as not found.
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

// A line is read as an include only from 16 characters on. "<!-- doc:base->" has 15 and stays as
// plain text, while "<!-- doc:base-->" has exactly 16, is parsed, and is rejected for lacking a
// quoted name.
TEST(DocCompose, IncludeLinesNeedSixteenCharacters) {
  const auto shorter = compose_with_base("# T\n<!-- doc:base->\n", kBase, "Rust");
  ASSERT_TRUE(shorter.ok());
  EXPECT_EQ(*shorter, "# T\n\n<!-- doc:base->\n");
  const auto sixteen = compose_with_base("# T\n<!-- doc:base-->\n", kBase, "Rust");
  ASSERT_FALSE(sixteen.ok());
  EXPECT_EQ(sixteen.error().message(), "doc:base needs a quoted section name: \"<!-- doc:base-->\"");
}

TEST(DocPrepare, CutsTheSelectionBlockOnlyInOrder) {
  // Everything from select-start through select-end is removed. Trailing spaces on "a" and the
  // leading space of " b" go too, which leaves "a\n\nb".
  EXPECT_EQ(prepare_doc_text("a  \n<!-- ai:select-start -->\nx\n<!-- ai:select-end -->\n\n b", "rust"), "a\n\nb");
  // When the end marker comes before the start marker, or the start marker is missing, the text
  // comes back unchanged.
  for (std::string_view text : {"a <!-- ai:select-end --> b <!-- ai:select-start --> c", "a <!-- ai:select-end --> b"}) {
    EXPECT_EQ(prepare_doc_text(text, "rust"), text);
  }
}

// The index marker expands to one line per base document except AI. Each line ends with "Full doc:
// `vorlix docs <lang> <id>`". The ids are listed ignoring case, so "CoI" comes before "CPX", and
// "metrics" sits between "LSP" and "MISU".
TEST(DocPrepare, IndexListsEveryBaseDocumentButThePlaybook) {
  const std::string index = prepare_doc_text("<!-- doc:tldr-index -->", "rust");
  const auto lines = split_lines(index);
  std::vector<std::string> ids;
  for (std::string_view line : lines) {
    const auto at = line.rfind(' ');
    // Takes the text after the last space and drops the closing backtick, which is why the length
    // is `size - at - 2`.
    ids.emplace_back(line.substr(at + 1, line.size() - at - 2));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"ADP", "Cognitive", "CoI", "CPX", "Cyclomatic", "DIP", "DRY", "Fan-in",
                                           "Fan-out", "HK", "ISP", "KISS", "LoD", "LSP", "metrics", "MISU", "OCP",
                                           "SRP", "YAGNI"}));
  EXPECT_EQ(lines.front(), "### ADP — Acyclic Dependencies Principle Full doc: `vorlix docs rust ADP`");
  EXPECT_EQ(lines[14], "### How a line is counted Full doc: `vorlix docs rust metrics`");
  // Each of the two markers expands in full, and the "--" line stays between them, giving 2n+1
  // lines.
  const std::string twice = prepare_doc_text("<!-- doc:tldr-index -->\n--\n<!-- doc:tldr-index -->", "base");
  EXPECT_EQ(twice.find("<!--"), std::string::npos);
  EXPECT_EQ(split_lines(twice).size(), 2 * lines.size() + 1);
}

// The include lines of every language document of the library, in order;
// the documents not listed include nothing.
const std::map<std::string_view, std::vector<std::string_view>>& library_includes() {
  // The section names each language document includes, in line order.
  // EveryLanguageDocumentComposesOverItsBase checks every document against this map.
  static const std::map<std::string_view, std::vector<std::string_view>> kIncludes = {
      {"python/DRY.md", {"The principle", "Related principles"}},
      {"rust/ADP.md",
       {"Canonical sources", "The principle", "Why it matters", "Module-level cycles", "Common cycle shapes",
        "Violations and remedies", "Cycles in import vs cycles in calls", "How vorlix detects ADP violations",
        "Suggested recommendation template", "Related principles", "References"}},
      {"rust/CoI.md", {"The principle", "Related principles"}},
      {"rust/Cognitive.md", {"A workflow", "Related principles", "References"}},
      {"rust/Cyclomatic.md",
       {"Why it matters", "A workflow: bringing one file under the budget", "Related principles", "References"}},
      {"rust/DIP.md", {"The principle", "Related principles"}},
      {"rust/DRY.md", {"The principle", "Why it matters", "Related principles"}},
      {"rust/Fan-in.md", {"How vorlix surfaces it", "Related principles", "References"}},
      {"rust/Fan-out.md", {"Why it matters", "How vorlix surfaces it", "Related principles", "References"}},
      {"rust/HK.md",
       {"What it measures", "Why it matters", "Reducing it", "How vorlix surfaces it",
        "A workflow: dissecting and splitting a high-HK file", "Related principles", "References"}},
      {"rust/ISP.md", {"Related principles"}},
      {"rust/KISS.md", {"Related principles"}},
      {"rust/LSP.md", {"Related principles"}},
      {"rust/LoD.md", {"Canonical sources", "The principle", "Why it matters", "Related principles", "References"}},
      {"rust/MISU.md",
       {"How vorlix detects representable-invalid-state risk", "Suggested recommendation template",
        "Related principles"}},
      {"rust/OCP.md", {"Related principles"}},
      {"rust/SRP.md",
       {"The principle", "Why it matters", "How vorlix detects SRP violations", "Suggested recommendation template",
        "Related principles"}},
      {"ts/OCP.md", {"Related principles"}},
  };
  return kIncludes;
}

// Documents that take the base title: their first line is a section or an
// include line.
bool takes_base_title(std::string_view path) {
  // These documents begin with a section or an include line, so composition gives them the base
  // title plus the language suffix.
  for (std::string_view id : {"Cognitive", "DRY", "Fan-in", "Fan-out", "HK"}) {
    if (path == "rust/" + std::string(id) + ".md") return true;
  }
  return false;
}

TEST(DocCompose, EveryLanguageDocumentComposesOverItsBase) {
  std::size_t composed = 0;
  for (const DocEntry entry : embedded_docs()) {
    const std::string_view path = entry.path;
    if (path.starts_with("base/")) continue;
    const std::string_view folder = path.substr(0, path.find('/'));
    // The id is the path without its folder, slash and ".md". For "rust/Fan-in.md", the folder
    // size is 4, so the id starts at 5 and has length 14 − 4 − 4 = 6, giving "Fan-in".
    const std::string id(path.substr(folder.size() + 1, path.size() - folder.size() - 4));
    std::vector<std::string> names;
    for (const std::string_view line : split_lines(entry.text)) {
      if (!trim(line).starts_with("<!-- doc:base")) continue;
      const auto open = line.find('"');
      // The section name is the text between the first two quotes of the include line.
      names.emplace_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
    }
    const auto listed = library_includes().find(path);
    const std::vector<std::string> expected =
        listed == library_includes().end() ? std::vector<std::string>{}
                                           : std::vector<std::string>(listed->second.begin(), listed->second.end());
    EXPECT_EQ(names, expected) << path;

    const std::string_view first = split_lines(entry.text).front();
    const std::string suffix = " (in " + std::string(language_display_name(folder)) + ")";
    // The base document of the same id is assumed to exist; `find` is dereferenced without a
    // check.
    const std::string base_title(split_lines(*embedded_docs().find("base/" + id + ".md")).front());
    if (takes_base_title(path)) {
      EXPECT_TRUE(first.starts_with("## ") || first.starts_with("<!-- doc:base")) << path;
    } else if (id != "CPX") {
      EXPECT_TRUE(first.starts_with("# ") && first.ends_with(suffix)) << path << ": " << first;
    }
    // Documents that include nothing are not composed.
    if (names.empty()) continue;
    const auto doc = compose_with_base(entry.text, *embedded_docs().find("base/" + id + ".md"),
                                       language_display_name(folder));
    ASSERT_TRUE(doc.ok()) << path << ": " << doc.error().message();
    EXPECT_EQ(doc->find("<!-- doc:base"), std::string::npos) << path;
    const std::string_view title = split_lines(*doc).front();
    EXPECT_EQ(title, takes_base_title(path) ? base_title + suffix : std::string(first)) << path;
    // Every included section stands in the result under its own heading.
    for (const std::string& name : names) {
      EXPECT_NE(doc->find("\n## " + name + "\n"), std::string::npos) << path << ": " << name;
    }
    ++composed;
  }
  // Every document listed in the map must exist and must have been composed, so a stale entry
  // fails here.
  EXPECT_EQ(composed, library_includes().size());
}

}  // namespace
}  // namespace cli::docs
