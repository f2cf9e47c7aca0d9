/*
 * Finds include directives by a plain text scan: scan_includes splits the source at line feeds,
 * numbers every line and hands each line holding a "#" to include_of_line, which parses it;
 * count_lines measures the same text on its own.
 */
#include "plugins/languages/cfamily/include_scan.hpp"

#include <algorithm>
#include <cstring>

#include "platform/text/space.hpp"

namespace plugins::cfamily {

bool include_of_line(std::string_view line, std::string_view directive, std::uint32_t number, Include& out) {
  std::string_view rest = text::skip_space(line);
  if (!rest.starts_with('#')) return false;
  rest = text::skip_space(rest.substr(1));
  if (!rest.starts_with(directive)) return false;
  rest = text::skip_space(rest.substr(directive.size()));
  if (rest.empty()) return false;
  char close = 0;
  if (rest.front() == '"') {
    close = '"';
  } else if (rest.front() == '<') {
    close = '>';
  } else {
    return false;
  }
  // The search starts after the opening delimiter, so a quote is not taken as its own close; end
  // == 1 rejects an empty text such as <>.
  const size_t end = rest.find(close, 1);
  if (end == std::string_view::npos || end == 1) return false;
  out = Include{rest.substr(1, end - 1), close == '>', number};
  return true;
}

std::vector<Include> scan_includes(std::string_view source, std::string_view directive) {
  std::vector<Include> found;
  std::uint32_t number = 0;
  size_t start = 0;
  while (start < source.size()) {
    ++number;
    const void* feed = std::memchr(source.data() + start, '\n', source.size() - start);
    const size_t end = feed == nullptr ? source.size() : static_cast<size_t>(static_cast<const char*>(feed) - source.data());
    std::string_view line = source.substr(start, end - start);
    // On a last line with no feed, start passes the size and the loop ends; a text ending in a
    // feed numbers no further empty line.
    start = end + 1;
    // Most lines are not directives: look for the "#" before anything else.
    const size_t hash = line.find('#');
    if (hash == std::string_view::npos) continue;
    if (feed != nullptr && line.ends_with('\r')) line.remove_suffix(1);
    Include include;
    if (include_of_line(line, directive, number, include)) found.push_back(include);
  }
  return found;
}

std::int64_t count_lines(std::string_view source) {
  // For example "a\nb" gives 1 feed plus the tail, 2; "a\n" gives 1; an empty text gives 0, raised
  // to 1.
  const auto feeds = static_cast<std::int64_t>(std::count(source.begin(), source.end(), '\n'));
  const bool tail = !source.empty() && source.back() != '\n';
  return std::max<std::int64_t>(1, feeds + (tail ? 1 : 0));
}

}  // namespace plugins::cfamily
