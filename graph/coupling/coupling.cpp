#include "graph/coupling/coupling.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace graph::coupling {
namespace {

struct EdgeKey {
  std::string_view source, target, kind;
  friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};

struct EdgeKeyHash {
  size_t operator()(const EdgeKey& k) const {
    const std::hash<std::string_view> h;
    size_t seed = h(k.source);
    seed ^= h(k.target) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= h(k.kind) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};

// Reorders `items` by `less` (stable), moving each element once.
template <class T, class Less>
void stable_sort_by(std::vector<T>& items, Less less) {
  std::vector<uint32_t> order(items.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(items[a], items[b]); });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (uint32_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

const std::string kFanIn = "fan_in";
const std::string kFanOut = "fan_out";
const std::string kFanOutExternal = "fan_out_external";

}  // namespace

bool is_external(const api::Node& node) {
  if (node.kind == "external") return true;
  auto it = node.attributes.find("external");
  return it != node.attributes.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
}

void prune_unreferenced_externals(std::vector<api::Node>& nodes,
                                  const std::unordered_set<std::string_view>& targets) {
  std::erase_if(nodes, [&](const api::Node& n) { return is_external(n) && !targets.contains(n.id); });
}

void normalize_edges(api::FileGraph& graph) {
  std::vector<api::Edge>& edges = graph.edges;
  std::vector<bool> keep(edges.size(), false);
  {
    std::unordered_set<EdgeKey, EdgeKeyHash> seen;
    seen.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
      const api::Edge& e = edges[i];
      if (e.source == e.target) continue;
      keep[i] = seen.insert({e.source, e.target, e.kind}).second;
    }
  }
  std::vector<api::Edge> kept;
  kept.reserve(edges.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    if (keep[i]) kept.push_back(std::move(edges[i]));
  }
  {
    std::unordered_set<std::string_view> targets;
    targets.reserve(kept.size());
    for (const api::Edge& e : kept) targets.insert(e.target);
    prune_unreferenced_externals(graph.nodes, targets);
  }
  stable_sort_by(graph.nodes, [](const api::Node& a, const api::Node& b) { return a.id < b.id; });
  stable_sort_by(kept, [](const api::Edge& a, const api::Edge& b) {
    if (int c = a.source.compare(b.source)) return c < 0;
    if (int c = a.target.compare(b.target)) return c < 0;
    return a.kind < b.kind;
  });
  edges = std::move(kept);
}

void set_count_attr(api::Node& node, const std::string& name, std::int64_t count) {
  if (count > 0) {
    node.attributes.insert_or_assign(name, count);
  } else {
    node.attributes.erase(name);
  }
}

void annotate_coupling(api::FileGraph& graph, const FlowKinds& flow) {
  // Every distinct id (of a node or of an edge end) gets a number; an id is
  // external when any node with that id is.
  std::unordered_map<std::string_view, uint32_t> ids;
  ids.reserve(graph.nodes.size());
  std::vector<uint8_t> external;
  auto number = [&](std::string_view id) {
    auto [it, added] = ids.try_emplace(id, static_cast<uint32_t>(external.size()));
    if (added) external.push_back(0);
    return it->second;
  };
  std::vector<uint32_t> node_ids(graph.nodes.size());
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    node_ids[i] = number(graph.nodes[i].id);
    if (is_external(graph.nodes[i])) external[node_ids[i]] = 1;
  }
  // (source, target) pairs of the counted edges, made distinct by sorting.
  std::vector<uint64_t> internal_pairs, external_pairs;
  if (!flow.empty()) {
    for (const api::Edge& e : graph.edges) {
      if (!flow.contains(e.kind)) continue;
      const uint64_t s = number(e.source);
      const uint64_t t = number(e.target);
      if (external[t]) external_pairs.push_back(s << 32 | t);
      else if (!external[s]) internal_pairs.push_back(s << 32 | t);
    }
  }
  auto distinct = [](std::vector<uint64_t>& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  };
  distinct(internal_pairs);
  distinct(external_pairs);
  const size_t n = external.size();
  std::vector<std::int64_t> fan_in(n, 0), fan_out(n, 0), fan_out_external(n, 0);
  for (uint64_t p : internal_pairs) {
    ++fan_out[p >> 32];
    ++fan_in[p & 0xffffffffu];
  }
  for (uint64_t p : external_pairs) ++fan_out_external[p >> 32];
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    api::Node& node = graph.nodes[i];
    if (is_external(node)) continue;
    const uint32_t k = node_ids[i];
    set_count_attr(node, kFanIn, fan_in[k]);
    set_count_attr(node, kFanOut, fan_out[k]);
    set_count_attr(node, kFanOutExternal, fan_out_external[k]);
  }
}

}  // namespace graph::coupling
