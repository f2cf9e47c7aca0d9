#include "cli/pipeline/unreached.hpp"

#include <map>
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

}  // namespace

// Each end of a long path is cut at a character boundary.
std::string shown_entry(std::string_view path, std::string_view dir) {
  if (path == dir) return ".";
  if (!dir.empty() && path.starts_with(dir) && (dir.ends_with('/') || path.substr(dir.size()).starts_with('/'))) {
    path.remove_prefix(dir.size());
    if (path.starts_with('/')) path.remove_prefix(1);
  }
  if (path.size() <= 2 * kShownEndBytes) return text::shown_bytes(path);
  std::size_t tail = path.size() - kShownEndBytes;
  while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80) ++tail;
  return text::shown_bytes(text::cut(path, kShownEndBytes)) + text::shown_bytes(path.substr(tail));
}

namespace {

// The first kNamedUnreached of `entries`, each with its reason, and the
// count of the others, after `line`.
std::string named_entries(std::string line, const std::map<std::string, std::string>& entries, std::string_view dir) {
  std::vector<std::string> named;
  for (const auto& [path, reason] : entries) {
    if (named.size() == kNamedUnreached) break;
    named.push_back(shown_entry(path, dir) + " (" + text::escape_controls(reason) + ")");
  }
  return line + text::listed(named, entries.size());
}

}  // namespace

std::optional<std::string> unreached_warning(const api::Unreached& unreached, const std::filesystem::path& dir) {
  const std::size_t count = unreached.entries().size();
  if (count == 0) return std::nullopt;
  return named_entries("⚠ the walk cannot reach " + std::to_string(count) +
                           (count == 1 ? " entry of the tree, which is left out: "
                                       : " entries of the tree, which are left out: "),
                       unreached.entries(), dir.native());
}

std::optional<std::string> users_files_warning(const api::Unreached& unreached) {
  const std::size_t count = unreached.users_files().size();
  if (count == 0) return std::nullopt;
  return named_entries("⚠ the walk cannot read " + std::to_string(count) +
                           (count == 1 ? " file of the user's own, not of the tree: "
                                       : " files of the user's own, not of the tree: "),
                       unreached.users_files(), "");
}

}  // namespace cli::pipeline
