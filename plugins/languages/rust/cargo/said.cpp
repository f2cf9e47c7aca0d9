#include "plugins/languages/rust/cargo/said.hpp"

#include <algorithm>

namespace plugins::rust::cargo {
namespace {

// Whether `line` is part of a source excerpt under one of cargo's messages:
// a gutter ("  |", with the marks under a line after it), a quoted line of
// the file ("12 | text", also "12 |" for an empty one) or an elision
// ("..." alone: "    ... which satisfies path dependency …" is cargo's own
// text).
bool quotes_source(std::string_view line) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at);
  if (line.substr(0, line.find_last_not_of(' ') + 1) == "...") return true;
  at = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at > 0) {
    // A number must be set off from the gutter by a blank.
    if (at == line.size() || line[at] != ' ') return false;
    at = line.find_first_not_of(' ', at);
  }
  return at != std::string_view::npos && line[at] == '|' && (at + 1 == line.size() || line[at + 1] == ' ');
}

}  // namespace

bool tells_of_a_cold_cache(std::string_view err) {
  while (!err.empty()) {
    const std::size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    err.remove_prefix(end == std::string_view::npos ? err.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    // A path searched is no registry's index.
    if (line.starts_with("location searched: ") && line.ends_with(" index") &&
        !line.substr(19).starts_with('/')) {
      return true;
    }
    if (line == "attempting to make an HTTP request, but --offline was specified" ||
        line.ends_with(": you are in the offline mode (--offline)")) {
      return true;
    }
  }
  return false;
}

std::string cargo_said(std::string_view err) {
  std::string kept;
  kept.reserve(err.size());
  while (!err.empty()) {
    const std::size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    err.remove_prefix(end == std::string_view::npos ? err.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (quotes_source(line)) continue;
    kept.append(line).push_back('\n');
  }
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' ')) kept.pop_back();
  return kept;
}

}  // namespace plugins::rust::cargo
