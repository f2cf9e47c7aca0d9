/*
 * Assembles a language document from the base document and prepares embedded documents for
 * printing. compose_with_base cuts the base into a preamble and named sections. It splits the
 * language document at its first section or include line, turns the body into plain and include
 * pieces, and swaps each include for an excerpt of a base section. Blank runs are then folded. A
 * malformed include, a missing section or a missing phrase aborts with an error. prepare_doc_text
 * removes a marked region and expands an index marker into one line per base document.
 */
#include "cli/docs/compose.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "cli/docs/library.hpp"
#include "cli/docs/names.hpp"
#include "cli/docs/text.hpp"
#include "platform/toml/decode.hpp"

namespace cli::docs {
namespace {

constexpr std::string_view kIncludeOpen = "<!-- doc:base";
constexpr std::string_view kCommentClose = "-->";

// The base document cut into its preamble and its sections by name; a name
// that occurs twice continues the first section of that name.
struct BaseSections {
  std::string preamble;
  std::map<std::string, std::string, std::less<>> sections;
};

BaseSections split_base(std::string_view base) {
  BaseSections out;
  // Lines before the first heading go to the preamble, and a heading line starts its own section's
  // text. The pointer stays valid because std::map never moves its elements, and operator[]
  // returns the existing entry when a name repeats.
  std::string* current = &out.preamble;
  for (const std::string_view line : split_lines(base)) {
    if (line.starts_with("## ")) current = &out.sections[std::string(trim(line.substr(3)))];
    current->append(line);
    current->push_back('\n');
  }
  return out;
}

struct Include {
  std::string section;
  std::optional<std::string> from;
  std::optional<std::string> to;
};

using Piece = std::variant<std::string, Include>;

// A quoted phrase at the start of `rest` (after white space): the text up to
// the next double quote, no escapes. Advances `rest` past the closing quote.
std::optional<std::string_view> read_quoted(std::string_view& rest) {
  std::string_view text = trim_left(rest);
  if (!text.starts_with('"')) return std::nullopt;
  // Example: rest = ` "Size" from "A"` returns Size and leaves ` from "A"`.
  const auto close = text.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  rest = text.substr(close + 1);
  return text.substr(1, close - 1);
}

// Only a backslash followed by n becomes a line feed. Any other backslash, including a trailing
// one, is kept.
std::string unescape_phrase(std::string_view phrase) {
  std::string out;
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    if (phrase[i] == '\\' && i + 1 < phrase.size() && phrase[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += phrase[i];
    }
  }
  return out;
}

bool is_include_line(std::string_view line) {
  const std::string_view t = trim(line);
  // 16 is the length of the opening and closing markers together, so the slice taken in
  // parse_include cannot underflow.
  return t.size() >= 16 && t.starts_with(kIncludeOpen) && t.ends_with(kCommentClose);
}

error::Result<Include> parse_include(std::string_view line) {
  const std::string_view t = trim(line);
  std::string_view rest = trim(t.substr(kIncludeOpen.size(), t.size() - kIncludeOpen.size() - kCommentClose.size()));
  const auto name = read_quoted(rest);
  if (!name) return error::Error("doc:base needs a quoted section name: " + tomlio::quoted(line));
  Include include{std::string(*name), std::nullopt, std::nullopt};
  rest = trim(rest);
  // Clauses may come in any order, and a repeated from or to keeps its last phrase. Example:
  // `"Size" from "A" to "B"` gives section Size, from A, to B.
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !is_blank_char(rest[end])) ++end;
    const std::string_view keyword = rest.substr(0, end);
    rest = rest.substr(end);
    const auto phrase = read_quoted(rest);
    if (!phrase) {
      return error::Error("doc:base " + std::string(keyword) + " needs a quoted phrase: " + tomlio::quoted(line));
    }
    if (keyword == "from") {
      include.from = unescape_phrase(*phrase);
    } else if (keyword == "to") {
      include.to = unescape_phrase(*phrase);
    } else {
      return error::Error("unknown doc:base clause " + tomlio::quoted(keyword) + " in " + tomlio::quoted(line));
    }
    rest = trim(rest);
  }
  return include;
}

// The language document's body (from its first section or include line on)
// as pieces.
error::Result<std::vector<Piece>> pieces_of(std::string_view body) {
  std::vector<Piece> pieces;
  std::string pending;
  for (const std::string_view line : split_lines(body)) {
    if (!is_include_line(line)) {
      pending.append(line);
      pending.push_back('\n');
      continue;
    }
    // Pending text is flushed before each include, so the pieces keep the document's order.
    if (!pending.empty()) pieces.emplace_back(std::exchange(pending, {}));
    auto include = parse_include(line);
    if (!include.ok()) return std::move(include).error();
    pieces.emplace_back(std::move(*include));
  }
  if (!pending.empty()) pieces.emplace_back(std::move(pending));
  return pieces;
}

error::Result<std::string> excerpt(const BaseSections& base, const Include& include) {
  const auto found = base.sections.find(include.section);
  if (found == base.sections.end()) {
    return error::Error("doc:base names a section absent from base: " + tomlio::quoted(include.section));
  }
  const std::string& section = found->second;
  std::size_t start = 0;
  std::size_t end = section.size();
  if (include.from) {
    // The excerpt starts at the from phrase itself, so that phrase is included.
    start = section.find(*include.from);
    if (start == std::string::npos) {
      return error::Error("doc:base from phrase not in " + tomlio::quoted(include.section) + ": " +
                          tomlio::quoted(*include.from));
    }
  }
  if (include.to) {
    // to is searched from start on, and the excerpt ends just after it. With section "x A y B z",
    // from A and to B give "A y B". A from equal to the to gives just that phrase.
    const auto at = section.find(*include.to, start);
    if (at == std::string::npos) {
      return error::Error("doc:base to phrase not in " + tomlio::quoted(include.section) + ": " +
                          tomlio::quoted(*include.to));
    }
    end = at + include.to->size();
  }
  return section.substr(start, end - start);
}

// Where the body starts: the first line that, indentation removed, opens a
// section or is an include line.
std::size_t body_start(std::string_view doc) {
  std::size_t start = 0;
  while (start < doc.size()) {
    std::size_t end = doc.find('\n', start);
    if (end == std::string_view::npos) end = doc.size();
    const std::string_view line = trim_left(doc.substr(start, end - start));
    // Only the include prefix is checked here; parse_include checks the rest later. With no such
    // line, the whole document is head and the body is empty.
    if (line.starts_with("## ") || line.starts_with(kIncludeOpen)) return start;
    start = end + 1;
  }
  return doc.size();
}

bool has_title_line(std::string_view head) {
  for (const std::string_view line : split_lines(head)) {
    if (line.starts_with("# ")) return true;
  }
  return false;
}

// The base preamble with " (in <Language>)" after its title.
std::string titled_preamble(std::string_view preamble, std::string_view display_name) {
  std::string out;
  bool titled = false;
  for (const std::string_view line : split_lines(preamble)) {
    if (!titled && line.starts_with("# ")) {
      // Only the first # line gets the suffix, trimmed on its right first. Example: "# Principles"
      // for Go becomes "# Principles (in Go)".
      out.append(trim_right(line));
      out.append(" (in ").append(display_name).append(")");
      titled = true;
    } else {
      out.append(line);
    }
    out.push_back('\n');
  }
  return out;
}

// Blank runs folded into one empty line; exactly one line feed at the end.
std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank_run = false;
  for (const std::string_view line : split_lines(text)) {
    if (!is_blank(line)) {
      out.append(line);
      out.push_back('\n');
      blank_run = false;
    } else if (!blank_run) {
      out.push_back('\n');
      blank_run = true;
    }
  }
  while (out.ends_with("\n\n")) out.pop_back();
  return out;
}

}  // namespace

error::Result<std::string> compose_with_base(std::string_view language_doc, std::string_view base_doc,
                                             std::string_view display_name) {
  const BaseSections base = split_base(base_doc);
  const std::size_t split = body_start(language_doc);
  const std::string_view head = language_doc.substr(0, split);
  const std::string_view body = language_doc.substr(split);

  // A head with its own # title is kept whole. Otherwise the head is dropped and the base
  // preamble, titled for the language, takes its place.
  const std::string prefix = has_title_line(head) ? std::string(head) : titled_preamble(base.preamble, display_name);
  std::string out(trim_right(prefix));
  // Each part is trimmed and followed by a blank line; normalise then folds the surplus at the end
  // to a single line feed.
  out += "\n\n";

  auto pieces = pieces_of(body);
  if (!pieces.ok()) return std::move(pieces).error();
  for (const Piece& piece : *pieces) {
    std::string text;
    if (const auto* plain = std::get_if<std::string>(&piece)) {
      text = *plain;
    } else {
      auto cut = excerpt(base, std::get<Include>(piece));
      if (!cut.ok()) return std::move(cut).error();
      text = std::move(*cut);
    }
    // Blank pieces are skipped so no empty paragraph sits between parts.
    if (is_blank(text)) continue;
    out.append(trim_right(text));
    out += "\n\n";
  }
  return normalise(out);
}

std::string prepare_doc_text(std::string_view input, std::string_view lang) {
  constexpr std::string_view kSelectStart = "<!-- ai:select-start -->";
  constexpr std::string_view kSelectEnd = "<!-- ai:select-end -->";
  constexpr std::string_view kIndex = "<!-- doc:tldr-index -->";

  std::string text(input);
  const auto start = text.find(kSelectStart);
  const auto end = text.find(kSelectEnd);
  // Only the first start marker and first end marker count. The region between them, markers
  // included, becomes one blank line. If either marker is missing or the end comes first, the text
  // stays whole.
  if (start != std::string::npos && end != std::string::npos && end > start) {
    std::string cut(trim_right(std::string_view(text).substr(0, start)));
    cut += "\n\n";
    cut.append(trim_left(std::string_view(text).substr(end + kSelectEnd.size())));
    text = std::move(cut);
  }

  if (text.find(kIndex) == std::string::npos) return text;
  std::vector<std::pair<std::string, std::string>> lines;  // sort key, line
  for (const DocEntry entry : embedded_docs()) {
    const auto id = base_doc_id(entry.path);
    // Entries without a base id are skipped, and so is the AI document itself, in any letter case.
    if (!id || equals_ignoring_ascii_case(*id, "AI")) continue;
    std::string_view title = *id;
    for (const std::string_view line : split_lines(entry.text)) {
      if (line.starts_with("# ")) {
        title = trim(line.substr(2));
        break;
      }
    }
    std::string index_line = "### ";
    index_line.append(title).append(" Full doc: `vorlix docs ").append(lang).append(" ").append(*id).append("`");
    lines.emplace_back(ascii_lower(*id), std::move(index_line));
  }
  // Sorting on the lower-cased id ignores case, and stable_sort keeps the embedded order for ids
  // that become equal after lowering.
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string block;
  for (const auto& [key, line] : lines) {
    if (!block.empty()) block += '\n';
    block += line;
  }
  std::string out;
  std::size_t from = 0;
  for (auto at = text.find(kIndex); at != std::string::npos; at = text.find(kIndex, from)) {
    out.append(text, from, at - from);
    // Every occurrence of the marker gets the same block, with its lines joined by line feeds and
    // none after the last.
    out += block;
    from = at + kIndex.size();
  }
  out.append(text, from);
  return out;
}

}  // namespace cli::docs
