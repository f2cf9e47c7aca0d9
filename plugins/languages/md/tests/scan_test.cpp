// The line scanner: fences, headings, links and their targets, line cutting.
#include "plugins/languages/md/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugins::md::structure {
namespace {

using namespace std::string_literals;
using Targets = std::vector<std::string>;

struct Scanned {
  Counts counts;
  Targets targets;
};

Scanned run(std::string_view text) {
  std::vector<std::string_view> found;
  Scanned out{scan(text, config(), found), {}};
  for (std::string_view t : found) out.targets.emplace_back(t);
  return out;
}

TEST(MarkdownScan, Headings) {
  const struct {
    const char* text;
    std::int64_t headings, depth;
  } cases[] = {
      {"### Title\n", 1, 3},
      {"##\n", 1, 2},                    // a heading with no title
      {"#\n", 1, 1},
      {"   ## Indented\n", 1, 2},        // leading white space goes first
      {"\xE3\x80\x80# Ideographic space\n", 1, 1},
      {"#Title\n", 0, 0},                // a letter right after the "#"
      {"####### Seven\n", 0, 0},
      {"#\tTab\n", 0, 0},                // a tab does not do
      {"text # not at the start\n", 0, 0},
      {"# One\n###### Six\n## Two\n", 3, 6},
      {"```\n# In a fence\n```\n", 0, 0},
  };
  for (const auto& c : cases) {
    const Counts counts = run(c.text).counts;
    EXPECT_EQ(counts.headings, c.headings) << c.text;
    EXPECT_EQ(counts.max_depth, c.depth) << c.text;
  }
}

TEST(MarkdownScan, FencesAndCodeLines) {
  const struct {
    const char* text;
    std::int64_t code, headings, links;
  } cases[] = {
      // Four lines opened by back quotes, closed by tildes.
      {"```\na\n# b\n[c](d.md)\ne\n~~~\n# after\n", 4, 1, 0},
      {"~~~python\nx\n~~~\n", 1, 0, 0},
      {"  ```\nindented fence\n  ```\n", 1, 0, 0},
      {"```\nnever closed\n# h\n[x](y.md)\n", 3, 0, 0},
      {"`` not a fence\n", 0, 0, 0},
      {"```\n```\n", 0, 0, 0},  // the fence lines are not code
  };
  for (const auto& c : cases) {
    const Scanned s = run(c.text);
    EXPECT_EQ(s.counts.code_lines, c.code) << c.text;
    EXPECT_EQ(s.counts.headings, c.headings) << c.text;
    EXPECT_EQ(s.counts.links, c.links) << c.text;
  }
}

TEST(MarkdownScan, LinksAndTheirTargets) {
  const struct {
    const char* text;
    std::int64_t links;
    Targets targets;
  } cases[] = {
      {"[a](api.md)", 1, {"api.md"}},
      {"[a](api.md#errors \"The errors\")", 1, {"api.md"}},  // fragment and title dropped
      {"[a](  api.md  )", 1, {"api.md"}},
      {"[a](api.md\t'title')", 1, {"api.md"}},
      {"![logo](img/logo.png)", 1, {"img/logo.png"}},  // an image is a link too
      {"[a](one.md) and [b](two.md)", 2, {"one.md", "two.md"}},
      {"[a](#usage)", 1, {}},          // an anchor counts, and is nothing more
      {"[a]()", 1, {}},                // so does an empty destination
      {"[a](   )", 1, {}},
      {"[a](#x) [b](b.md)", 2, {"b.md"}},
      {"[a](no-close.md", 0, {}},      // no ")" after the "]("
      {"[a](x.md) [b](no-close", 1, {"x.md"}},
      {"[a](https://example.com/x.md)", 1, {"https://example.com/x.md"}},
      {"[a](mailto:someone@example.com)", 1, {"mailto:someone@example.com"}},
      {"# [Heading](h.md)", 1, {"h.md"}},  // a heading line is scanned too
      {"](bare.md)", 1, {"bare.md"}},
      {"[a](b(c).md)", 1, {"b(c"}},    // the first ")" closes
  };
  for (const auto& c : cases) {
    const Scanned s = run(c.text);
    EXPECT_EQ(s.counts.links, c.links) << c.text;
    EXPECT_EQ(s.targets, c.targets) << c.text;
  }
}

TEST(MarkdownScan, Lines) {
  const struct {
    std::string text;
    std::int64_t lines;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {"a\n", 1},
      {"a\nb\n", 2},
      {"a\nb", 2},
      {"\n\n", 2},
      {"a\r\n", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text).counts.lines, c.lines) << c.text;
  // One carriage return before the line feed goes; a heading keeps its title.
  EXPECT_EQ(run("##\r\n").counts.headings, 1);
  EXPECT_EQ(run("[a](x.md)\r\n").targets, Targets{"x.md"});
  // A NUL byte is text like any other.
  EXPECT_EQ(run("[a](a\0b.md)"s).targets, Targets{"a\0b.md"s});
}

TEST(MarkdownScan, UnicodeWhiteSpace) {
  const struct {
    const char* text;
    std::size_t length;
  } cases[] = {
      {" ", 1},  {"\t", 1}, {"\r", 1}, {"\x0B", 1}, {"\xC2\x85", 2}, {"\xC2\xA0", 2}, {"\xE1\x9A\x80", 3},
      {"\xE2\x80\x80", 3}, {"\xE2\x80\x8A", 3}, {"\xE2\x80\xA8", 3}, {"\xE2\x80\xAF", 3}, {"\xE2\x81\x9F", 3},
      {"\xE3\x80\x80", 3}, {"a", 0}, {"\xE2\x80\x8B", 0} /* zero-width space */, {"\xC2", 0}, {"\xE2\x80", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(space_at(c.text, 0), c.length) << c.text;
  // Trimmed at both ends, cut at the first white space inside.
  EXPECT_EQ(run("[a](\xC2\xA0x.md\xE3\x80\x80)").targets, Targets{"x.md"});
  EXPECT_EQ(run("[a](x.md\xE2\x80\x83title)").targets, Targets{"x.md"});
}

}  // namespace
}  // namespace plugins::md::structure
