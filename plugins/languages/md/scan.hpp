// The line scanner that reads one Markdown document: fenced code blocks,
// ATX headings and inline link destinations, found with plain substring
// searches keyed on the markers of the Markdown table.
//
// Lines are cut after each line feed (a final line feed starts no further
// line) and lose that line feed and one carriage return before it. For each
// line, with T the line without its leading white space (Unicode's):
//   - T starting with a fence flips the in-code flag; any fence closes a
//     block opened by any other;
//   - inside a block the line is a code line and nothing more;
//   - 1 to 6 "#" starting T, followed by the end of T or a blank (not a
//     tab), make a heading of that depth;
//   - every `link_open` of the whole line up to the first ")" after it is a
//     link; its destination is trimmed, cut at its first white space (a
//     title) and at its first "#" (a fragment). The search goes on after the
//     ")"; a `link_open` with no ")" after it ends the line's search.
// Every link counts; the non-empty targets are kept for resolving. An empty
// target (an in-page anchor, an empty destination) is counted and nothing
// more.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/languages/md/settings.hpp"

namespace plugins::md::structure {

struct Counts {
  std::int64_t lines = 0;
  std::int64_t headings = 0;
  std::int64_t max_depth = 0;
  std::int64_t code_lines = 0;
  std::int64_t links = 0;
};

// Scans `text`; appends the non-empty link targets, in order, to `targets`
// (views into `text`).
Counts scan(std::string_view text, const MarkdownConfig& config, std::vector<std::string_view>& targets);

// The byte length of the Unicode white-space character starting at `pos`
// (U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000), or 0.
std::size_t space_at(std::string_view s, std::size_t pos);

}  // namespace plugins::md::structure
