/*
 * Exposes the block of the embedded text table whose keys start with kLibraryFolder as a
 * DocLibrary; the iterator strips that prefix from each key, and find and base_doc_id then work on
 * the stripped paths.
 */
#include "cli/docs/library.hpp"

#include <algorithm>

#include "plugin-api/texts.hpp"

namespace cli::docs {

DocEntry DocLibrary::iterator::operator*() const {
  return {at_->key.substr(kLibraryFolder.size()), at_->data};
}

std::optional<std::string_view> DocLibrary::find(std::string_view path) const {
  for (const DocEntry entry : *this) {
    if (entry.path == path) return entry.text;
  }
  return std::nullopt;
}

DocLibrary embedded_docs() {
  const std::span<const embed::Entry> all = api::texts_table().entries();
  // lower_bound relies on the table being sorted by key; the keys with the prefix are then one
  // contiguous run starting here.
  const auto first = std::lower_bound(all.begin(), all.end(), kLibraryFolder,
                                      [](const embed::Entry& e, std::string_view k) { return e.key < k; });
  auto last = first;
  while (last != all.end() && last->key.starts_with(kLibraryFolder)) ++last;
  return DocLibrary(std::span<const embed::Entry>(first, last));
}

std::optional<std::string_view> base_doc_id(std::string_view path) {
  constexpr std::string_view kBase = "base/";
  constexpr std::string_view kMd = ".md";
  // "base/.md" passes every check and yields an empty ID.
  if (path.size() < kBase.size() + kMd.size() || !path.starts_with(kBase) || !path.ends_with(kMd)) {
    return std::nullopt;
  }
  return path.substr(kBase.size(), path.size() - kBase.size() - kMd.size());
}

}  // namespace cli::docs
