// The embedded document library: its paths, the shape of the base documents
// (titles, section headings, markers), and every command line the documents
// show, read with the program's own command-line grammar.
#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.hpp"
#include "cli/docs/library.hpp"
#include "cli/docs/tests/doc_table.hpp"
#include "cli/docs/text.hpp"

namespace cli::docs {
namespace {

// Counts non-overlapping occurrences. The search resumes after each match, so "aaaa" holds "aa"
// twice.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// When the path is missing, this records a failure but still returns an empty view, so the
// caller's later checks run against empty text.
std::string_view text_of(std::string_view path) {
  const auto text = embedded_docs().find(path);
  EXPECT_TRUE(text.has_value()) << path;
  return text.value_or("");
}

TEST(DocLibrary, PathsAreTheLibraryLessTheMissingOnesInByteOrder) {
  std::vector<std::string> expected;
  for (const std::string& path : testing::all_library_paths()) {
    const auto& missing = testing::missing_paths();
    if (std::find(missing.begin(), missing.end(), path) == missing.end()) expected.push_back(path);
  }
  std::vector<std::string> got;
  for (const DocEntry entry : embedded_docs()) got.emplace_back(entry.path);
  EXPECT_EQ(got, expected);
  // `std::is_sorted` on strings compares bytes, so "base/…" paths come before "python/…" and
  // capitals before lowercase.
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "base/ADP.md");
  EXPECT_EQ(testing::all_library_paths().size(), 67U);
  EXPECT_EQ(testing::all_library_paths().back(), "ts/metrics.md");
}

TEST(DocLibrary, LookupIsExactAndCpxIsOneStoredText) {
  EXPECT_FALSE(embedded_docs().find("base/adp.md"));
  EXPECT_FALSE(embedded_docs().find("ADP.md"));
  const std::string_view cpx = text_of("base/CPX.md");
  for (std::string_view path : {"python/CPX.md", "rust/CPX.md", "ts/CPX.md"}) {
    const std::string_view copy = text_of(path);
    EXPECT_EQ(copy, cpx) << path;
    // Equal data pointers show the language CPX entries share the one stored base text rather than
    // holding copies.
    EXPECT_EQ(copy.data(), cpx.data()) << path << " is stored apart from base/CPX.md";
  }
}

TEST(DocLibrary, BaseIdOfAPath) {
  EXPECT_EQ(base_doc_id("base/Fan-in.md"), "Fan-in");
  EXPECT_EQ(base_doc_id("rust/ADP.md"), std::nullopt);
  EXPECT_EQ(base_doc_id("base/ADP.txt"), std::nullopt);
}

TEST(DocLibrary, BaseTitlesAndSectionsAreTheFixedOnes) {
  for (const testing::BaseShape& shape : testing::base_shapes()) {
    const std::string path = "base/" + std::string(shape.id) + ".md";
    const std::string_view text = text_of(path);
    const auto lines = split_lines(text);
    ASSERT_FALSE(lines.empty()) << path;
    EXPECT_EQ(lines.front(), "# " + std::string(shape.title)) << path;
    EXPECT_EQ(section_names(text), shape.sections) << path;
    EXPECT_EQ(text.find('\r'), std::string_view::npos) << path << " has carriage returns";
  }
  const std::string_view metrics = text_of("base/metrics.md");
  EXPECT_EQ(split_lines(metrics).front(), "# How a line is counted");
  EXPECT_EQ(section_names(metrics).size(), 7U);
}

TEST(DocLibrary, PlaybookMarkers) {
  const std::string_view ai = text_of("base/AI.md");
  constexpr std::string_view kStart = "<!-- ai:select-start -->";
  constexpr std::string_view kEnd = "<!-- ai:select-end -->";
  constexpr std::string_view kIndex = "<!-- doc:tldr-index -->";
  EXPECT_EQ(count(ai, kStart), 1U);
  EXPECT_EQ(count(ai, kEnd), 1U);
  EXPECT_EQ(count(ai, kIndex), 1U);
  const auto start = ai.find(kStart);
  const auto end = ai.find(kEnd);
  const auto select = ai.find("\n## Select a language\n");
  ASSERT_NE(select, std::string_view::npos);
  EXPECT_LT(start, select);
  EXPECT_LT(select, end);
  // The slice between the two markers must hold exactly one section heading, "Select a language".
  EXPECT_EQ(section_names(ai.substr(start, end - start)), std::vector<std::string_view>{"Select a language"});
  EXPECT_EQ(split_lines(ai).back(), kIndex);
  // The last "\n## " in the file must be the "Principles & metrics" heading, with the index marker
  // as its final line.
  const auto last_section = ai.rfind("\n## ");
  EXPECT_EQ(ai.substr(last_section + 1, ai.find('\n', last_section + 1) - last_section - 1),
            "## Principles & metrics");
  for (const DocEntry entry : embedded_docs()) {
    if (entry.path == "base/AI.md") continue;
    EXPECT_EQ(count(entry.text, "ai:select"), 0U) << entry.path;
    EXPECT_EQ(count(entry.text, "doc:tldr-index"), 0U) << entry.path;
  }
}

// "<lang>" stands only for the language argument of a command: right after
// "vorlix docs " or "--language ".
TEST(DocLibrary, LangPlaceholderOnlyNamesTheLanguageOfACommand) {
  for (const DocEntry entry : embedded_docs()) {
    // Fixed counts of "<lang>" for the three documents that use it; every other document must have
    // none.
    const std::size_t expected = entry.path == "base/AI.md"   ? 12
                                 : entry.path == "base/HK.md" ? 7
                                 : entry.path == "rust/HK.md" ? 4
                                                              : 0;
    EXPECT_EQ(count(entry.text, "<lang>"), expected) << entry.path;
    // Each occurrence must follow "vorlix docs " or "--language ". A failure prints up to 80
    // characters starting at the line that holds it.
    for (auto at = entry.text.find("<lang>"); at != std::string_view::npos; at = entry.text.find("<lang>", at + 1)) {
      const std::string_view before = entry.text.substr(0, at);
      EXPECT_TRUE(before.ends_with("vorlix docs ") || before.ends_with("--language "))
          << entry.path << ": " << entry.text.substr(before.rfind('\n') + 1, 80);
    }
  }
}

// Every `vorlix …` command of a document: the lines of fenced blocks that
// start with "vorlix " (a trailing "# comment" dropped) and the inline code
// spans that start with "vorlix ".
std::vector<std::string> commands_of(std::string_view text) {
  std::vector<std::string> out;
  bool fenced = false;
  for (const std::string_view line : split_lines(text)) {
    // Any line starting with three backticks flips the fence state, whatever tag follows.
    if (line.starts_with("```")) {
      fenced = !fenced;
      continue;
    }
    if (fenced) {
      if (!line.starts_with("vorlix ")) continue;
      // With no " #", `find` returns npos and `substr` keeps the whole line.
      const auto comment = line.find(" #");
      out.emplace_back(trim(line.substr(0, comment)));
      continue;
    }
    // Backticks are paired from left to right on each line. An unmatched last backtick ends the
    // scan of that line.
    for (auto open = line.find('`'); open != std::string_view::npos;) {
      const auto close = line.find('`', open + 1);
      if (close == std::string_view::npos) break;
      const std::string_view span = line.substr(open + 1, close - open - 1);
      if (span.starts_with("vorlix ")) out.emplace_back(span);
      open = line.find('`', close + 1);
    }
  }
  return out;
}

// Splits on single spaces only, with no quoting, so repeated spaces give no empty words.
std::vector<std::string> words_of(std::string_view command) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < command.size()) {
    while (at < command.size() && command[at] == ' ') ++at;
    const std::size_t end = std::min(command.find(' ', at), command.size());
    if (end > at) words.emplace_back(command.substr(at, end - at));
    at = end;
  }
  return words;
}

TEST(DocLibrary, EveryCommandLineParses) {
  std::set<std::string> seen;
  for (const DocEntry entry : embedded_docs()) {
    for (std::string command : commands_of(entry.text)) {
      // Each "<lang>" becomes "python", so placeholder commands are parsed as a real language
      // argument.
      for (auto at = command.find("<lang>"); at != std::string::npos; at = command.find("<lang>")) {
        command.replace(at, 6, "python");
      }
      std::vector<std::string> words = words_of(command);
      ASSERT_EQ(words.front(), "vorlix");
      words.erase(words.begin());
      const ParseResult parsed = parse_args(words);
      const auto* exit = std::get_if<ParseExit>(&parsed);
      // A ParseExit result means parse_args rejected the words. Its `err` text is shown with the
      // document path.
      EXPECT_EQ(exit, nullptr) << entry.path << ": `" << command << "`: " << (exit ? exit->err : "");
      seen.insert(words.front());
    }
  }
  // The first word after "vorlix" of every command collects here, so documents must use exactly
  // these three subcommands.
  EXPECT_EQ(seen, (std::set<std::string>{"check", "docs", "report"}));
}

}  // namespace
}  // namespace cli::docs
