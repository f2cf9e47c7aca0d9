/*
 * Turns template text into a PromptTemplate. parse_prompt_sections splits the text into lines,
 * starts a section at each line beginning with "## ", and hands each finished section's lines to
 * apply_prompt_section, which fills the named field. Trimming treats Unicode White_Space in UTF-8
 * as blank, not only ASCII.
 */
#include "graph/prompt/prompt.hpp"

#include <cstdint>

#include "plugin-api/texts.hpp"

namespace graph::prompt {
namespace {

// Unicode White_Space at `s[i]`: its length in bytes, or 0.
size_t space_at(std::string_view s, size_t i) {
  // Bytes are read unsigned so comparisons with values of 0x80 and above hold whether char is
  // signed or not.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  // Each multi-byte case first checks that the whole sequence lies inside s; a sequence cut off at
  // the end counts as no whitespace.
  if (c == 0xc2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xa0)) return 2;
  if (c == 0xe1 && i + 2 < s.size() && b(i + 1) == 0x9a && b(i + 2) == 0x80) return 3;  // U+1680
  if (c == 0xe2 && i + 2 < s.size()) {
    const unsigned char c1 = b(i + 1), c2 = b(i + 2);
    if (c1 == 0x80 && (c2 <= 0x8a || c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf)) return 3;  // U+2000–200A, 2028, 2029, 202F
    if (c1 == 0x81 && c2 == 0x9f) return 3;                                              // U+205F
  }
  if (c == 0xe3 && i + 2 < s.size() && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

// The length of the whitespace that ends `s`, in bytes.
size_t trailing_space(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    // Whitespace characters are at most three bytes long.
    size_t found = 0;
    for (size_t len = 1; len <= 3 && len <= end; ++len) {
      // The match must be exactly len bytes long, so the whitespace found ends at end; len <= end
      // keeps the start from going below zero.
      if (space_at(s, end - len) == len) {
        found = len;
        break;
      }
    }
    if (!found) break;
    end -= found;
  }
  return s.size() - end;
}

std::string_view trim_end(std::string_view s) { return s.substr(0, s.size() - trailing_space(s)); }

std::string_view trim(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    const size_t n = space_at(s, start);
    if (!n) break;
    start += n;
  }
  return trim_end(s.substr(start));
}

bool is_blank(std::string_view line) { return trim(line).empty(); }

}  // namespace

void apply_prompt_section(std::string_view name, const std::vector<std::string_view>& lines,
                          api::PromptTemplate& out) {
  if (name == "task") {
    out.task.clear();
    for (std::string_view line : lines) {
      if (!is_blank(line)) out.task.emplace_back(trim_end(line));
    }
    return;
  }
  // Any other name, the empty one of text before the first heading included, selects no field, so
  // the section's lines are dropped.
  std::string* field = name == "intro"        ? &out.intro
                       : name == "doc_note"   ? &out.doc_note
                       : name == "focus"      ? &out.focus
                       : name == "cycle_note" ? &out.cycle_note
                                              : nullptr;
  if (!field) return;
  // Clearing first makes a later section of the same name replace the earlier one instead of
  // adding to it.
  field->clear();
  for (std::string_view line : lines) {
    if (is_blank(line)) continue;
    // Lines are joined as they stand, their own leading and trailing blanks kept, with one space
    // added between them.
    if (!field->empty()) *field += ' ';
    *field += line;
  }
}

api::PromptTemplate parse_prompt_sections(std::string_view text) {
  api::PromptTemplate out;
  std::string_view current;
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("## ")) {
      apply_prompt_section(current, lines, out);
      current = trim(line.substr(3));
      lines.clear();
    } else if (!current.empty()) {
      lines.push_back(line);
    }
  }
  apply_prompt_section(current, lines, out);
  return out;
}

api::PromptTemplate prompt_template() { return parse_prompt_sections(api::embedded_text("metrics/prompt.md")); }

api::PromptTemplate prompt_template_from_str(std::string_view text) { return parse_prompt_sections(text); }

}  // namespace graph::prompt
