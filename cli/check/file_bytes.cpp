/*
 * Recovers the raw bytes of a path whose components were repaired as UTF-8 by reading each
 * folder's entries again, descending from tree one component at a time. The other queries answer
 * from the same U+FFFD test, touching the disk only when the path holds one.
 */
#include "cli/check/file_bytes.hpp"

#include <dirent.h>

#include <optional>

#include "platform/text/utf8.hpp"

namespace cli::check {

namespace {

// The first entry of `folder`, in byte order, whose name repairs to `name`.
std::optional<std::string> entry_repairing_to(const std::filesystem::path& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view raw = entry->d_name;
    if (text::repair_utf8(raw) != name) continue;
    // Of several raw names that repair alike, the byte-wise smallest is kept, so the result does
    // not depend on readdir's order.
    if (!found || raw < *found) found = std::string(raw);
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string file_bytes(const std::filesystem::path& tree, std::string_view relative) {
  if (tree.empty() || relative.find(text::kReplacement) == std::string_view::npos) return std::string(relative);
  std::string out;
  std::filesystem::path folder = tree;
  // start may equal relative.size(), so a trailing slash yields a final empty component before the
  // loop breaks.
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t slash = std::min(relative.find('/', start), relative.size());
    const std::string_view name = relative.substr(start, slash - start);
    std::string component(name);
    if (name.find(text::kReplacement) != std::string_view::npos) {
      if (auto raw = entry_repairing_to(folder, name)) component = std::move(*raw);
    }
    // The folder descends by the recovered bytes, so the next component is looked up in the real
    // directory.
    folder /= component;
    out += component;
    if (slash == relative.size()) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

bool names_file_as_is(std::string_view relative, const std::filesystem::path& tree) {
  if (relative.find(text::kReplacement) == std::string_view::npos) return true;
  // Equal only when no component was swapped for another entry's bytes, so a literal U+FFFD name,
  // or one no entry repairs to, counts as is.
  return !tree.empty() && file_bytes(tree, relative) == relative;
}

bool file_bytes_known(std::string_view relative, const std::filesystem::path& tree) {
  return !tree.empty() || relative.find(text::kReplacement) == std::string_view::npos;
}

bool prefix_known(std::string_view prefix) { return prefix.find(text::kReplacement) == std::string_view::npos; }

}  // namespace cli::check
