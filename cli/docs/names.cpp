/*
 * Normalises document names and links. reduce_doc_name is the shared key for loose matching:
 * doc_names_match compares two keys, and canonical_base_doc_id scans the embedded library in path
 * order for the first base ID with the same key. The remaining functions turn link URLs into
 * library paths and language keys into display names, and lower or compare ASCII text byte by
 * byte, leaving other bytes unchanged.
 */
#include "cli/docs/names.hpp"

#include <array>
#include <utility>

#include "cli/docs/library.hpp"

namespace cli::docs {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Every byte outside ASCII letters and digits is dropped, including each byte of a multi-byte
// UTF-8 character, so "H.K" and "hk" both reduce to "hk".
std::string reduce_doc_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (c >= 'A' && c <= 'Z') {
      out += lower(c);
    }
  }
  return out;
}

bool doc_names_match(std::string_view a, std::string_view b) { return reduce_doc_name(a) == reduce_doc_name(b); }

std::optional<std::string> canonical_base_doc_id(std::string_view name) {
  const std::string wanted = reduce_doc_name(name);
  // A name of punctuation only reduces to empty; without this check it would match an ID that also
  // reduces to empty, such as the one "base/.md" gives.
  if (wanted.empty()) return std::nullopt;
  for (const DocEntry entry : embedded_docs()) {
    const auto id = base_doc_id(entry.path);
    if (id && reduce_doc_name(*id) == wanted) return std::string(*id);
  }
  return std::nullopt;
}

std::optional<std::string> doc_rel_path(std::string_view url) {
  constexpr std::string_view kMarker = "/plugins/";
  // The last marker wins: "x/plugins/docs/plugins/rust/ADP.md" yields "rust/ADP.md".
  const auto at = url.rfind(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(at + kMarker.size());
  std::size_t start = 0;
  while (start < rest.size() && is_space(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_space(rest[end])) ++end;
  if (end == start) return std::nullopt;
  return std::string(rest.substr(start, end - start));
}

std::string_view language_display_name(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames = {{
      {"c", "C"},
      {"cpp", "C++"},
      {"csharp", "C#"},
      {"go", "Go"},
      {"js", "JavaScript"},
      {"ts", "TypeScript"},
      {"md", "Markdown"},
      {"rust", "Rust"},
      {"python", "Python"},
  }};
  for (const auto& [folder, display] : kNames) {
    if (folder == key) return display;
  }
  return key;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace cli::docs
