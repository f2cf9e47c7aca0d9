#include "graph/read_places.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace graph {
namespace {

constexpr std::string_view kFilesBelow = "{target}/";
// The most of an id a message shows.
constexpr std::size_t kShownId = 200;

std::string shown_id(std::string_view id) { return "`" + text::escape_controls(text::cut(id, kShownId)) + "`"; }

// Every external node a run writes is of that kind.
bool external_node(const api::Node& node) { return node.kind == "external"; }

// The nodes of a level by id, in byte order (as a written level holds them
// already), each with whether it is external.
class NodeIndex {
 public:
  explicit NodeIndex(const std::vector<api::Node>& nodes) {
    ids_.reserve(nodes.size());
    for (const api::Node& n : nodes) ids_.push_back(Entry{n.id, external_node(n)});
    const auto by_id = [](const Entry& a, const Entry& b) { return a.id < b.id; };
    if (!std::is_sorted(ids_.begin(), ids_.end(), by_id)) std::sort(ids_.begin(), ids_.end(), by_id);
  }
  // Whether the id names a node and whether that is external; none when it
  // names no node.
  std::optional<bool> external(std::string_view id) const {
    return found(std::lower_bound(ids_.begin(), ids_.end(), id, kBefore), id);
  }
  // The same, looked for from `from` on, in steps that double, where the
  // ids looked for come in order (the sources of a level's edges); `from`
  // becomes where it was found, or would be.
  std::optional<bool> external(std::string_view id, std::size_t& from) const {
    const std::size_t n = ids_.size();
    if (from >= n || ids_[from].id > id) from = 0;
    std::size_t low = from;
    std::size_t step = 1;
    while (low + step < n && ids_[low + step].id < id) {
      low += step;
      step *= 2;
    }
    const auto end = ids_.begin() + static_cast<std::ptrdiff_t>(std::min(low + step + 1, n));
    const auto it = std::lower_bound(ids_.begin() + static_cast<std::ptrdiff_t>(low), end, id, kBefore);
    from = static_cast<std::size_t>(it - ids_.begin());
    return found(it, id);
  }

 private:
  struct Entry {
    std::string_view id;
    bool external;
  };
  static constexpr auto kBefore = [](const Entry& e, std::string_view wanted) { return e.id < wanted; };
  std::optional<bool> found(std::vector<Entry>::const_iterator it, std::string_view id) const {
    if (it == ids_.end() || it->id != id) return std::nullopt;
    return it->external;
  }
  std::vector<Entry> ids_;
};

// A relative path of parts joined by "/", none of them empty, "." or "..",
// and no NUL (which no file name holds).
bool plain_path(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool file_id(std::string_view id) { return id.starts_with(kFilesBelow) && plain_path(id.substr(kFilesBelow.size())); }

}  // namespace

std::optional<std::string> node_fault(const api::Node& node) {
  const std::string_view id = node.id;
  // A file, as nearly every node is.
  if (!node.parent && file_id(id)) return std::nullopt;
  if (id.empty()) return "a node has an empty id";
  if (external_node(node)) {
    if (id.find('\0') != std::string_view::npos) return "external node " + shown_id(id) + " holds a NUL";
    return std::nullopt;
  }
  if (node.parent) {
    const std::string_view parent = *node.parent;
    if (!file_id(parent)) {
      return "node " + shown_id(id) + " has the parent " + shown_id(parent) + ", which is no plain path below `" +
             std::string(kFilesBelow) + "`";
    }
    if (id.size() > parent.size() + 1 && id.starts_with(parent) && id[parent.size()] == '#') return std::nullopt;
    return "node " + shown_id(id) + " is not named after its file " + shown_id(parent);
  }
  return "node " + shown_id(id) + " is no plain path below `" + std::string(kFilesBelow) +
         "` (a part empty, `.` or `..`, or outside it) and no external node";
}

std::optional<std::string> level_ends_fault(const LevelGraph& level) {
  if (level.edges.empty() && level.cycles.empty()) return std::nullopt;
  const NodeIndex nodes(level.nodes);
  const auto edge_named = [](std::size_t i, const api::Edge& e) {
    return "edge " + std::to_string(i + 1) + " (" + shown_id(e.source.view()) + " to " + shown_id(e.target.view()) +
           ")";
  };
  const api::Edge* last = nullptr;
  std::size_t source_at = 0;
  for (std::size_t i = 0; i < level.edges.size(); ++i) {
    const api::Edge& e = level.edges[i];
    // The edges of one source come together and share its text.
    if (!last || !e.source.same(last->source)) {
      const std::optional<bool> source = nodes.external(e.source.view(), source_at);
      if (!source) return edge_named(i, e) + " leaves no node of the level";
      if (*source) return edge_named(i, e) + " leaves an external node";
    }
    // Edges to one node share its text too, but not in a row.
    if (!last || !e.target.same(last->target)) {
      if (!nodes.external(e.target.view())) return edge_named(i, e) + " reaches no node of the level";
    }
    last = &e;
  }
  for (std::size_t i = 0; i < level.cycles.size(); ++i) {
    const CycleGroup& cycle = level.cycles[i];
    const std::string named = "cycle " + std::to_string(i + 1) + " (" + shown_id(cycle.kind) + ")";
    if (cycle.nodes.empty()) return named + " names no node";
    for (const std::string& member : cycle.nodes) {
      const std::optional<bool> node = nodes.external(member);
      if (!node) return named + " names " + shown_id(member) + ", no node of the level";
      if (*node) return named + " names the external node " + shown_id(member);
    }
  }
  return std::nullopt;
}

}  // namespace graph
