#include "graph/coupling/coupling.hpp"

#include "graph/coupling/text_index.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace graph::coupling {
namespace {

// Keeps the elements at the positions `order` lists, in that order, moving
// them in place: no second copy of a large list is made.
template <class T>
void keep_in_order(std::vector<T>& items, const std::vector<uint32_t>& order) {
  const size_t n = items.size();
  // from[j]: the position whose element ends at j; the dropped elements fill
  // the places after the kept ones.
  std::vector<uint32_t> from(order);
  from.reserve(n);
  {
    std::vector<uint8_t> kept(n, 0);
    for (uint32_t i : order) kept[i] = 1;
    for (uint32_t i = 0; i < n; ++i) {
      if (!kept[i]) from.push_back(i);
    }
  }
  std::vector<uint8_t> done(n, 0);
  for (uint32_t start = 0; start < n; ++start) {
    if (done[start] || from[start] == start) continue;
    T held = std::move(items[start]);
    uint32_t j = start;
    while (from[j] != start) {
      items[j] = std::move(items[from[j]]);
      done[j] = 1;
      j = from[j];
    }
    items[j] = std::move(held);
    done[j] = 1;
  }
  items.resize(order.size());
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
  // Every distinct text (node id, edge end, edge kind) gets a number, then
  // its rank in byte order: sorting and comparing numbers instead of texts
  // keeps the sorts cheap however long the ids are.
  TextIndex index(graph.nodes.size() + edges.size() / 4);
  auto number = [&](std::string_view text) { return index.number(text); };
  struct Key {
    uint32_t source, target, kind, index;
  };
  std::vector<Key> keys(edges.size());
  const std::string* last_source = nullptr;
  uint32_t last_number = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    const api::Edge& e = edges[i];
    // Plugins emit a file's edges together: reuse the number of a repeated source.
    if (!last_source || *last_source != e.source) {
      last_source = &e.source;
      last_number = number(e.source);
    }
    keys[i] = {last_number, number(e.target), number(e.kind), static_cast<uint32_t>(i)};
  }
  std::vector<uint32_t> node_numbers(graph.nodes.size());
  for (size_t i = 0; i < graph.nodes.size(); ++i) node_numbers[i] = number(graph.nodes[i].id);
  const std::vector<std::string_view>& texts = index.texts();
  std::vector<uint32_t> by_text(texts.size());
  std::iota(by_text.begin(), by_text.end(), 0u);
  std::sort(by_text.begin(), by_text.end(), [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
  std::vector<uint32_t> rank(texts.size());
  for (uint32_t r = 0; r < by_text.size(); ++r) rank[by_text[r]] = r;

  // Sorted by (source, target, kind) and then by position, the first of
  // several duplicates leads its run: keeping it keeps the first one.
  for (Key& k : keys) k = {rank[k.source], rank[k.target], rank[k.kind], k.index};
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.source != b.source) return a.source < b.source;
    if (a.target != b.target) return a.target < b.target;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.index < b.index;
  });
  std::vector<uint8_t> targeted(texts.size(), 0);
  std::vector<uint32_t> edge_order;
  edge_order.reserve(edges.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const Key& k = keys[i];
    if (k.source == k.target) continue;
    if (i > 0 && keys[i - 1].source == k.source && keys[i - 1].target == k.target && keys[i - 1].kind == k.kind)
      continue;
    targeted[k.target] = 1;
    edge_order.push_back(k.index);
  }

  // Nodes: drop the external ones no kept edge points to, sort the rest by id.
  std::vector<std::pair<uint32_t, uint32_t>> ranked;  // (rank of id, position)
  ranked.reserve(graph.nodes.size());
  for (uint32_t i = 0; i < graph.nodes.size(); ++i) {
    const uint32_t r = rank[node_numbers[i]];
    if (is_external(graph.nodes[i]) && !targeted[r]) continue;
    ranked.emplace_back(r, i);
  }
  std::sort(ranked.begin(), ranked.end());
  std::vector<uint32_t> node_order;
  node_order.reserve(ranked.size());
  for (const auto& [r, i] : ranked) node_order.push_back(i);
  keep_in_order(graph.nodes, node_order);
  keep_in_order(edges, edge_order);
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
  TextIndex ids(graph.nodes.size());
  std::vector<uint8_t> external;
  auto number = [&](std::string_view id) {
    const uint32_t n = ids.number(id);
    if (n == external.size()) external.push_back(0);
    return n;
  };
  std::vector<uint32_t> node_ids(graph.nodes.size());
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    node_ids[i] = number(graph.nodes[i].id);
    if (is_external(graph.nodes[i])) external[node_ids[i]] = 1;
  }
  // (source, target) pairs of the counted edges, made distinct by sorting.
  std::vector<uint64_t> internal_pairs, external_pairs;
  if (!flow.empty()) {
    const std::string* last_source = nullptr;
    uint64_t s = 0;
    for (const api::Edge& e : graph.edges) {
      if (!flow.contains(e.kind)) continue;
      // Edges come sorted by source: reuse the number of a repeated source.
      if (!last_source || *last_source != e.source) {
        last_source = &e.source;
        s = number(e.source);
      }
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
