/*
 * Collapses a RustGraph of crate and module nodes into file and external nodes joined by
 * deduplicated edges. collapse first maps each crate to a root source file. It then maps every
 * module id to its source file, and every external crate to one node per package name. Last, it
 * rewrites each edge through those maps, dropping crate-to-crate edges, self edges and repeats.
 * file_attributes writes a module's measures onto a file node, and every attribute key and edge
 * kind is checked against the built-in Rust configuration.
 */
#include "plugins/languages/rust/collapse.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/config/rust_settings.hpp"

namespace plugins::rust::collapse {
namespace {

const toml::table& builtin() { return config::builtin(config::Chain::Rust); }

// Faults through api::embedded_fault when the built-in [node_attributes] table lacks `key`, so
// every key written into a node map is one the configuration declares.
std::string checked_attribute(std::string_view key) {
  if (!config::node_attribute_id(builtin(), key)) {
    api::embedded_fault("rust/config.toml [node_attributes] is missing `" + std::string(key) + "`", "absent");
  }
  return std::string(key);
}

std::string_view kind_name(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::Contains:
      return "contains";
    case EdgeKind::Uses:
      return "uses";
    case EdgeKind::Reexports:
      return "reexports";
    case EdgeKind::Super:
      return "super";
  }
  // Reached only for a value outside the four enumerators, which then reads as `uses`.
  return "uses";
}

// The four fixed classes take their text from the Rust settings; Restricted falls through to the
// path written in `pub(in …)`, e.g. `crate::a`.
std::string visibility_text(const VisibilityClass& v) {
  switch (v.kind) {
    case VisibilityClass::Kind::Public:
      return std::string(config::rust::visibility("public"));
    case VisibilityClass::Kind::Crate:
      return std::string(config::rust::visibility("crate"));
    case VisibilityClass::Kind::Super:
      return std::string(config::rust::visibility("super"));
    case VisibilityClass::Kind::Private:
      return std::string(config::rust::visibility("private"));
    case VisibilityClass::Kind::Restricted:
      break;
  }
  return v.path;
}

void put(api::AttrMap& attributes, std::string_view key, api::AttrValue value) {
  attributes.insert_or_assign(checked_attribute(key), std::move(value));
}

void put_text(api::AttrMap& attributes, std::string_view key, const std::optional<std::string>& value) {
  if (value) put(attributes, key, *value);
}

// A path with no file name part, such as an empty one or one ending in a slash, gives `fallback`;
// `src/lib.rs` gives `lib.rs`.
std::string file_name(const std::string& path, const std::string& fallback) {
  const std::filesystem::path p(path);
  if (!p.has_filename()) return fallback;
  return p.filename().string();
}

}  // namespace

void file_attributes(api::AttrMap& attributes, const RustNode& module) {
  if (module.visibility) put(attributes, "visibility", visibility_text(*module.visibility));
  if (module.loc) put(attributes, "loc", std::int64_t{*module.loc});
  if (module.items) put(attributes, "items", std::int64_t{*module.items});
  // A zero count writes no key. Since put only adds or replaces, a zero never clears a count that
  // an earlier module of the same file wrote.
  if (module.unsafe_count && *module.unsafe_count != 0) put(attributes, "unsafe", std::int64_t{*module.unsafe_count});
  put_text(attributes, "crate", module.crate_label);
  put_text(attributes, "derives", module.derives);
  put_text(attributes, "macros", module.macros);
  put_text(attributes, "attrs", module.attrs);
  put_text(attributes, "imports", module.imports);
  put_text(attributes, "types", module.types);
  put_text(attributes, "traits", module.traits);
}

api::FileGraph collapse(RustGraph graph) {
  // Views into graph.nodes, which collapse owns and never resizes. Of nodes sharing an id, emplace
  // keeps the first, which the twin list below relies on.
  std::unordered_map<std::string_view, const RustNode*> by_id;
  by_id.reserve(graph.nodes.size());
  for (const RustNode& n : graph.nodes) by_id.emplace(n.id, &n);

  // 1. The root file of each crate: its first target's, unless a later one
  // is the library root.
  const std::string_view root_file = config::rust::crate_root_file();
  std::unordered_map<std::string_view, std::string_view> crate_root;
  for (const RustEdge& e : graph.edges) {
    if (e.kind != EdgeKind::Contains) continue;
    const auto source = by_id.find(e.source);
    const auto target = by_id.find(e.target);
    if (source == by_id.end() || target == by_id.end()) continue;
    // Only contains edges from a crate to a module with a source file count; modules without a
    // path and module-to-module containment give no root.
    if (source->second->is_module || !target->second->is_module || target->second->path.empty()) continue;
    const std::string_view path = target->second->path;
    auto [at, fresh] = crate_root.emplace(source->second->id, path);
    // The first target's file stands unless a later one ends in the configured root file name, and
    // the last such one wins: if that name is `lib.rs`, targets src/main.rs then src/lib.rs give
    // src/lib.rs.
    if (!fresh && path.ends_with(root_file)) at->second = path;
  }

  // 2. Nodes.
  std::unordered_map<std::string_view, std::string> node_file;
  // Module ids made by several `mod` items (a cfg pair with `#[path]`) whose
  // files differ: every such file, in creation order. An edge into the
  // module reaches each; one out of it starts at the last, as for any id.
  std::unordered_map<std::string_view, std::vector<std::string_view>> twin_files;
  std::unordered_map<std::string, std::size_t> file_index;
  std::unordered_map<std::string, std::size_t> external_index;
  std::vector<api::Node> files;
  std::vector<api::Node> externals;
  std::unordered_set<std::string_view> crates;
  const std::string external_prefix(config::rust::id_prefix("external"));
  for (const RustNode& n : graph.nodes) {
    if (n.is_module) {
      // node_file ends up holding each module id's last file. The twin list starts with the first
      // node's file, taken from by_id, then adds each new distinct file in order.
      const auto [known, first] = node_file.try_emplace(n.id, n.path);
      if (!first && known->second != n.path) {
        auto& twins = twin_files[n.id];
        if (twins.empty()) twins.push_back(by_id.at(n.id)->path);
        if (std::find(twins.begin(), twins.end(), n.path) == twins.end()) twins.push_back(n.path);
        known->second = n.path;
      }
      // One file node per distinct path, however many modules share it; the first module names the
      // file and sets its attributes.
      const auto [at, fresh] = file_index.emplace(n.path, files.size());
      if (fresh) {
        api::Node file;
        file.id = n.path;
        file.kind = "file";
        file.name = file_name(n.path, n.name);
        file_attributes(file.attributes, n);
        files.push_back(std::move(file));
      } else if (!n.inline_start) {
        file_attributes(files[at->second].attributes, n);
      }
      continue;
    }
    // Every non-module node is a crate; edges between two crates are dropped below.
    crates.insert(n.id);
    if (n.external) {
      // Externals are keyed by package name. Two versions of one package share a node carrying the
      // first one's version and folder, while each crate id still maps to it.
      std::string id = external_prefix + n.name;
      node_file.insert_or_assign(n.id, id);
      const auto [at, fresh] = external_index.emplace(id, externals.size());
      if (!fresh) continue;
      api::Node ext;
      ext.id = std::move(id);
      ext.kind = "external";
      ext.name = n.name;
      ext.attributes.insert_or_assign(checked_attribute("external"), true);
      if (n.version) ext.attributes.insert_or_assign(checked_attribute("version"), *n.version);
      const std::string dir = std::filesystem::path(n.path).parent_path().string();
      // The folder of the package's manifest; an empty parent is left out.
      if (!dir.empty()) ext.attributes.insert_or_assign(checked_attribute("path"), dir);
      externals.push_back(std::move(ext));
    } else if (const auto root = crate_root.find(n.id); root != crate_root.end()) {
      node_file.insert_or_assign(n.id, std::string(root->second));
    }
  }

  // 4. Edges.
  std::set<std::tuple<std::string_view, std::string_view, EdgeKind>> emitted;
  std::vector<api::Edge> edges;
  std::unordered_set<std::string_view> reached;
  for (const RustEdge& e : graph.edges) {
    if (crates.contains(e.source) && crates.contains(e.target)) continue;
    const auto source = node_file.find(e.source);
    const auto target = node_file.find(e.target);
    // Edges with an end that maps to no file or external node, such as a crate without a root
    // file, vanish here.
    if (source == node_file.end() || target == node_file.end()) continue;
    const std::string_view kind = kind_name(e.kind);
    if (!config::edge_kind_id(builtin(), kind)) {
      api::embedded_fault("rust/config.toml [edge_kinds] is missing `" + std::string(kind) + "`", "absent");
    }
    const std::string_view single = target->second;
    const auto twins = twin_files.find(e.target);
    const std::span<const std::string_view> targets =
        twins == twin_files.end() ? std::span<const std::string_view>(&single, 1) : std::span(twins->second);
    // An edge into a twin module fans out to each of its files, while its source is the single
    // last file that node_file holds.
    for (const std::string_view to : targets) {
      // A self loop after mapping, e.g. a file containing its own inline `mod`, is dropped.
      if (source->second == to) continue;
      // Only the first edge of each (source file, target file, kind) is kept, carrying that edge's
      // line.
      if (!emitted.emplace(source->second, to, e.kind).second) continue;
      api::Edge edge{source->second, std::string(to), std::string(kind), e.line, {}};
      if (e.kind == EdgeKind::Reexports && e.visibility) {
        edge.attributes.insert_or_assign(checked_attribute("visibility"), visibility_text(*e.visibility));
      }
      // Only targets count as reached, so an external that appears only as an edge source is not
      // emitted.
      reached.insert(to);
      edges.push_back(std::move(edge));
    }
  }

  // 5, 6.
  api::FileGraph out;
  out.nodes = std::move(files);
  for (api::Node& ext : externals) {
    if (reached.contains(ext.id)) out.nodes.push_back(std::move(ext));
  }
  std::sort(out.nodes.begin(), out.nodes.end(), [](const api::Node& a, const api::Node& b) { return a.id < b.id; });
  out.edges = std::move(edges);
  // Each kind name stands for one EdgeKind and triples are unique, so this order on edges does not
  // depend on the input order.
  std::sort(out.edges.begin(), out.edges.end(), [](const api::Edge& a, const api::Edge& b) {
    return std::tie(a.source, a.target, a.kind) < std::tie(b.source, b.target, b.kind);
  });
  return out;
}

}  // namespace plugins::rust::collapse
