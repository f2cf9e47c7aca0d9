/*
 * Builds the Markdown file graph. It lists the documents under the root with the built-in
 * extensions and skip_dirs, sets aside those over the size limit, and indexes the rest in a
 * LinkIndex. It then reads and scans each document in turn. Each document's resolved links become
 * uses edges, pushed before its node, and its counts and broken links become node attributes. Each
 * document's work runs inside shared::analysing, and the first failure ends the build.
 */
#include "plugins/languages/md/graph.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/folder.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/languages/md/links.hpp"
#include "plugins/languages/md/scan.hpp"
#include "plugins/languages/md/settings.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/listing.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::md::structure {
namespace {

void put_count(api::Node& node, const std::string& key, std::int64_t value) {
  // Zero counts are left off, so a document with no headings or links carries only loc.
  if (value > 0) node.attributes.emplace(key, value);
}

api::Node document_node(const std::string& id, const Counts& counts, std::int64_t broken, const AttributeKeys& keys) {
  api::Node node;
  node.id = id;
  node.kind = "file";
  node.name = std::string(shared::file_name(id));
  // An empty text scans zero lines, so loc is floored at 1.
  node.attributes.emplace(keys.loc, std::max<std::int64_t>(counts.lines, 1));
  put_count(node, keys.headings, counts.headings);
  put_count(node, keys.max_depth, counts.max_depth);
  put_count(node, keys.code_lines, counts.code_lines);
  put_count(node, keys.links, counts.links);
  put_count(node, keys.broken_links, broken);
  return node;
}

}  // namespace

error::Result<api::FileGraph> build(const std::filesystem::path& root, const walker::Switches& switches) {
  const MarkdownConfig& config = structure::config();
  std::vector<std::string> documents = shared::graph_source_files(root, config.skip_dirs, switches, config.extensions);
  // Documents too large to read get no node; a link to one gives no edge.
  const std::vector<std::string> too_large = shared::take_out_over_limit(documents, root, "md");
  api::FileGraph graph;
  if (documents.empty()) return graph;
  std::vector<std::string> ids;
  ids.reserve(documents.size());
  // Ids keep the order of `documents`; LinkIndex and the loop below pair the two by index.
  for (const std::string& path : documents) ids.push_back(text::repair_utf8(path));
  // LinkIndex holds references to root, ids and config, which all outlive it here.
  const LinkIndex index(root, documents, ids, too_large, config);

  // Reused for every document and cleared before each scan; its views point into the current text,
  // so they are resolved before that text goes away.
  std::vector<std::string_view> targets;
  fileio::UnlinkedReader reader;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    error::Result<void> added = shared::analysing(documents[i], [&] {
      const std::string& path = documents[i];
      error::Result<std::optional<std::string>> text = shared::read_source_within_limit(reader, path, root, "md");
      if (!text) {
        shared::warn_skipped(path, root, "md", shared::read_failure_reason(text.error().message(), path));
        return;
      }
      if (!*text) return;  // grown too large since it was listed, and said so
      if (!text::is_valid_utf8(**text)) {
        shared::warn_skipped(path, root, "md", "not valid UTF-8 text");
        return;
      }
      targets.clear();
      const Counts counts = scan(**text, config, targets);
      // The folder that holds it, as text ("/" for one at the top).
      const std::string_view folder = text::folder_of(path);
      const std::string_view dir = folder.empty() && path.starts_with('/') ? std::string_view("/") : folder;
      std::int64_t broken = 0;
      for (const std::string_view target : targets) {
        // `dir` is absolute and the target is joined onto it, so "../b.md" from "/p/docs" looks at
        // "/p/b.md".
        Resolved link = index.resolve(target, dir, ids[i]);
        if (link.broken) ++broken;
        if (link.target) graph.edges.push_back(api::Edge{ids[i], std::move(*link.target), config.uses, std::nullopt, {}});
      }
      graph.nodes.push_back(document_node(ids[i], counts, broken, config.attributes));
    });
    // A document whose analysis fails ends the build with its error, and the graph built so far is
    // dropped.
    if (!added) return std::move(added).error();
  }
  return graph;
}

}  // namespace plugins::md::structure
