/*
 * Implements LinkIndex. The constructor maps each listed document's path below the root to its
 * position in ids, and records the too-large documents the same way. resolve screens out URL and
 * mail targets, then tries the percent-decoded target before the written one. lead does the work
 * for one spelling. It joins the path onto the document's folder and looks documents up in the
 * index. Failing that, it asks the tree what lies at the joined path.
 */
#include "plugins/languages/md/links.hpp"

#include <algorithm>

#include "platform/file/lexical.hpp"
#include "platform/text/affixes.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/md/escapes.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::md::structure {
namespace {

// The text of a relative path as the index keys hold it.
std::string key_text(std::string_view path) {
  std::string key = text::repair_utf8(path);
  // Backslashes become "/", so "a\b.md" and "a/b.md" give the same key.
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

}  // namespace

LinkIndex::LinkIndex(const std::filesystem::path& root, const std::vector<std::string>& documents,
                     const std::vector<std::string>& ids, const std::vector<std::string>& too_large,
                     const MarkdownConfig& config)
    : root_(root), tree_(root), ids_(ids), config_(config), dotted_extensions_(shared::dotted(config.extensions)) {
  index_.reserve(documents.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // insert_or_assign lets a later document with the same relative text replace an earlier one; a
    // path with no relative text gets no key.
    if (auto relative = shared::relative_text(documents[i], root)) index_.insert_or_assign(std::move(*relative), i);
  }
  for (const std::string& document : too_large) {
    if (auto relative = shared::relative_text(document, root)) too_large_.insert(std::move(*relative));
  }
}

const std::string* LinkIndex::find(std::string_view key) const {
  const auto found = index_.find(key);
  // The pointer refers into the ids vector the index was built with, so it stays valid only while
  // that vector lives.
  return found == index_.end() ? nullptr : &ids_[found->second];
}

bool LinkIndex::is_document_target(std::string_view target) const {
  // Extensions are matched with their dot, so with "md" the target "notes.md" counts and "cmd"
  // does not.
  return text::ends_with_one_of(target, dotted_extensions_);
}

Resolved LinkIndex::resolve(std::string_view target, std::string_view dir, std::string_view id) const {
  // These checks run on the raw target, before any decoding.
  if (target.find(config_.url_scheme) != std::string_view::npos || target.starts_with(config_.mailto_prefix)) return {};
  const std::optional<std::string> decoded = percent_decoded(target);
  // Without an escape there is only one spelling to try.
  if (!decoded) return lead(target, dir, id).link;
  Lead link = lead(*decoded, dir, id);
  if (!link.found) {
    // A file named with the escapes themselves still answers to them.
    Lead written = lead(target, dir, id);
    if (written.found) return std::move(written.link);
  }
  return std::move(link.link);
}

LinkIndex::Lead LinkIndex::lead(std::string_view path, std::string_view dir, std::string_view id) const {
  // Worked out on the text: a document deep below costs the bytes of its
  // path, not a path object for each folder on its way.
  const std::string joined = fileio::lexically_joined(dir, path);
  // For a non-document target only the kind of file matters: it is found when it is a regular
  // file, and broken when it is missing, unless the path leads outside.
  if (!is_document_target(path)) {
    const fileio::Place place = tree_.place(joined);
    const bool found = place == fileio::Place::regular_file;
    return Lead{Resolved{std::nullopt, !found && place != fileio::Place::outside}, found};
  }

  const std::string* document = nullptr;
  const std::optional<std::string> below_root = shared::relative_text(joined, root_);
  if (below_root) document = find(*below_root);
  if (document == nullptr) {
    // The second try normalises the target alone, with no folder before it, so a target written
    // from the project root reaches the document listed under it.
    const std::string written_key = key_text(fileio::lexically_joined({}, path));
    document = find(written_key);
    // A document left out for its size: as a file that is no document.
    if (document == nullptr && ((below_root && too_large_.contains(*below_root)) || too_large_.contains(written_key))) {
      // Counted as found, so resolve keeps this outcome and does not retry the written spelling.
      return Lead{{}, true};
    }
  }
  std::string link;
  if (document != nullptr) {
    link = *document;
  } else {
    switch (tree_.place(joined)) {
      case fileio::Place::outside:
        return {};
      case fileio::Place::regular_file:
        // A regular file that is not listed, such as one in a skipped folder, still becomes an
        // edge target under its joined path.
        link = text::repair_utf8(joined);
        break;
      case fileio::Place::nothing:
      case fileio::Place::other:
        return Lead{Resolved{std::nullopt, true}, false};
    }
  }
  // A self-link counts as found but gives neither an edge nor a broken count.
  if (link == id) return Lead{{}, true};
  return Lead{Resolved{std::move(link), false}, true};
}

}  // namespace plugins::md::structure
