#include "plugins/walker/ignore_file.hpp"

#include <utility>

#include "platform/text/utf8.hpp"

namespace plugins::walker {
namespace {

// Drops trailing spaces unless a backslash escapes them.
std::string_view trim_trailing_spaces(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') {
    size_t backslashes = 0;
    while (backslashes < end - 1 && line[end - 2 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 1) break;
    --end;
  }
  return line.substr(0, end);
}

}  // namespace

IgnoreRules IgnoreRules::parse(std::string_view text) {
  IgnoreRules out;
  text = text::without_byte_order_mark(text);
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    line = trim_trailing_spaces(line);
    const bool negated = line.starts_with('!');
    if (negated) line.remove_prefix(1);
    const bool dir_only = line.ends_with('/');
    if (dir_only) line.remove_suffix(1);
    const bool anchored = line.find('/') != std::string_view::npos;
    if (line.starts_with('/')) line.remove_prefix(1);
    if (line.empty()) continue;

    auto pattern = globs::Pattern::compile(line, globs::Flavor::gitignore);
    if (!pattern) continue;
    out.rules_.push_back({std::move(pattern).value(), negated, dir_only, anchored});
  }
  return out;
}

Verdict IgnoreRules::check(std::string_view path, std::string_view name, bool is_dir) const {
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (it->dir_only && !is_dir) continue;
    if (it->pattern.matches(it->anchored ? path : name)) return it->negated ? Verdict::keep : Verdict::ignore;
  }
  return Verdict::none;
}

}  // namespace plugins::walker
