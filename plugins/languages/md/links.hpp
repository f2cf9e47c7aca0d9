// Where the link targets of a Markdown document lead.
//
// A target holding the URL scheme marker ("://") or starting with the mail
// prefix ("mailto:") is external and leads nowhere. Any other target is a
// local path: joined onto the linking document's directory (an absolute
// target stands for itself) and normalised lexically ("." dropped, ".."
// resolved against the segment before it), as a browser resolves a relative
// link.
//
// A local target is read as a browser reads it, with its %XX escapes
// decoded (escapes.hpp): "My%20Doc.md" leads to "My Doc.md". Everything
// below applies to the decoded target, the check against the root included:
// an escaped "/" or ".." is held to the root like a written one.
// When the decoded target names nothing in the tree (outside counts as
// nothing), the target as written is tried too, so that a file named with
// the escapes themselves is still found; failing both, the decoded target's
// outcome stands.
//
// A local target whose normalised path leads out of the root (lexically, or
// through a symbolic link on the way) is outside: it leads nowhere and is not
// broken, whatever lies there, so that nothing of the outside shows in the
// graph or the counts.
//
// A local target ending with "." and a document extension is a document
// link. It leads to the listed document found in the index, first under the
// normalised path taken below the root, then under the normalised target
// text (so that targets written from the project root resolve too); failing
// both, to the normalised path itself when that is a regular file inside
// the root (a document the walk leaves out, under node_modules, say);
// otherwise, unless outside, it is broken. A link to the linking document
// itself leads nowhere and is not broken, and so is a link to a listed
// document left out for its size, which gets no node: as a link to a file
// that is no document.
//
// Any other local target leads nowhere and, unless outside, is broken when
// the normalised path is not a regular file (links followed while they stay
// inside; a directory, a path holding a NUL byte, and any error count as no
// file).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file/tree.hpp"
#include "plugins/languages/md/settings.hpp"

namespace plugins::md::structure {

// What one link comes to: the id of the document it leads to (none when it
// gives no edge), and whether it is broken.
struct Resolved {
  std::optional<std::string> target;
  bool broken = false;
};

class LinkIndex {
 public:
  // `documents` are the listed paths, as the walk lists them under `root`;
  // `ids` their node ids, in the same order. A later document whose path
  // below the root equals an earlier one's replaces it. `too_large` are the
  // listed documents left out for their size.
  LinkIndex(const std::filesystem::path& root, const std::vector<std::string>& documents,
            const std::vector<std::string>& ids, const std::vector<std::string>& too_large,
            const MarkdownConfig& config);

  // Resolves `target`, written in the document with the id `id` that lies in
  // the directory `dir` (absolute).
  Resolved resolve(std::string_view target, std::string_view dir, std::string_view id) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // What a local target comes to, and whether it names something in the
  // tree (a document, a regular file, or the linking document itself).
  struct Lead {
    Resolved link;
    bool found = false;
  };
  Lead lead(std::string_view path, std::string_view dir, std::string_view id) const;

  const std::string* find(std::string_view key) const;
  bool is_document_target(std::string_view target) const;

  const std::filesystem::path& root_;
  const fileio::TreeRoot tree_;
  const std::vector<std::string>& ids_;
  const MarkdownConfig& config_;
  std::vector<std::string> dotted_extensions_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
  std::unordered_set<std::string, Hash, std::equal_to<>> too_large_;
};

}  // namespace plugins::md::structure
