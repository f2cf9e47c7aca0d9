#include "cli/pipeline/unreached.hpp"

#include <string_view>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/utf8.hpp"

namespace cli::pipeline {

namespace {

// How much of each end of a long path the warning shows: a path too long
// to be opened holds 4 KiB, and its end tells it from its neighbours.
constexpr std::size_t kShownEndBytes = 120;

// A path as the warning shows it: below `dir` when it lies there, its
// bytes that are no UTF-8 written out, and, when long, its two ends around
// "…", each cut at a character boundary.
std::string shown_below(std::string_view path, std::string_view dir) {
  if (path == dir) return ".";
  if (path.starts_with(dir) && (dir.ends_with('/') || path.substr(dir.size()).starts_with('/'))) {
    path.remove_prefix(dir.size());
    if (path.starts_with('/')) path.remove_prefix(1);
  }
  if (path.size() <= 2 * kShownEndBytes) return text::shown_bytes(path);
  std::size_t tail = path.size() - kShownEndBytes;
  while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80) ++tail;
  return text::shown_bytes(text::cut(path, kShownEndBytes)) + text::shown_bytes(path.substr(tail));
}

}  // namespace

std::optional<std::string> unreached_warning(const api::Unreached& unreached, const std::filesystem::path& dir) {
  const std::size_t count = unreached.entries().size();
  if (count == 0) return std::nullopt;
  std::string line = "⚠ the walk cannot reach " + std::to_string(count) +
                     (count == 1 ? " entry of the tree, which is left out: "
                                 : " entries of the tree, which are left out: ");
  std::vector<std::string> named;
  for (const auto& [path, reason] : unreached.entries()) {
    if (named.size() == kNamedUnreached) break;
    named.push_back(shown_below(path, dir.native()) + " (" + text::escape_controls(reason) + ")");
  }
  return line + text::listed(named, count);
}

}  // namespace cli::pipeline
