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
  // keeps the sorts cheap however long the ids are. Edge ends name nodes, so
  // the texts are hardly more than the nodes.
  SharedTextIndex index(graph.nodes.size() + 64);
  auto number = [&](std::string_view text) { return index.number(text); };
  // Edges mostly share their kind, held in each edge when it is short: a
  // kind like the one before is numbered as it was.
  const api::SharedText* last_kind = nullptr;
  uint32_t last_kind_number = 0;
  auto kind_number = [&](const api::SharedText& kind) {
    if (!last_kind || !kind.same(*last_kind)) {
      last_kind = &kind;
      last_kind_number = number(kind);
    }
    return last_kind_number;
  };
  std::vector<uint32_t> node_numbers(graph.nodes.size());
  for (size_t i = 0; i < graph.nodes.size(); ++i) node_numbers[i] = number(graph.nodes[i].id);
  for (const api::Edge& e : edges) {
    number(e.source);
    number(e.target);
    kind_number(e.kind);
  }
  const std::vector<std::string_view>& texts = index.index().texts();
  std::vector<uint32_t> by_text(texts.size());
  std::iota(by_text.begin(), by_text.end(), 0u);
  std::sort(by_text.begin(), by_text.end(), [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
  std::vector<uint32_t> rank(texts.size());
  for (uint32_t r = 0; r < by_text.size(); ++r) rank[by_text[r]] = r;

  struct Key {
    uint32_t source, target, kind, index;
    bool same_ends(const Key& o) const { return source == o.source && target == o.target && kind == o.kind; }
  };
  auto key_of = [&](size_t i) {
    const api::Edge& e = edges[i];
    return Key{rank[number(e.source)], rank[number(e.target)], rank[kind_number(e.kind)], static_cast<uint32_t>(i)};
  };
  auto before = [](const Key& a, const Key& b) {
    if (a.source != b.source) return a.source < b.source;
    if (a.target != b.target) return a.target < b.target;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.index < b.index;
  };
  std::vector<uint8_t> targeted(texts.size(), 0);

  // Plugins mostly emit their edges in order already (files in the walk's
  // order, the files of a package in theirs): then the self-edges and the
  // repeats are found in one pass and dropped in place, and no key is kept
  // for each edge. The look-ups all come before any edge moves: the index
  // views the texts where they lie, short ones inside the edges themselves.
  std::vector<uint8_t> keep(edges.size(), 0);
  bool sorted = true;
  Key previous{};
  for (size_t i = 0; i < edges.size() && sorted; ++i) {
    const Key k = key_of(i);
    sorted = i == 0 || !before(k, previous);
    keep[i] = k.source != k.target && !(i > 0 && k.same_ends(previous));
    if (keep[i]) targeted[k.target] = 1;
    previous = k;
  }
  if (sorted) {
    size_t kept = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
      if (!keep[i]) continue;
      if (kept != i) edges[kept] = std::move(edges[i]);
      ++kept;
    }
    keep = {};
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(kept), edges.end());
  } else {
    keep = {};
    std::fill(targeted.begin(), targeted.end(), 0);
    // Sorted by (source, target, kind) and then by position, the first of
    // several duplicates leads its run: keeping it keeps the first one.
    std::vector<Key> keys(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) keys[i] = key_of(i);
    std::sort(keys.begin(), keys.end(), before);
    std::vector<uint32_t> edge_order;
    edge_order.reserve(edges.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      const Key& k = keys[i];
      if (k.source == k.target) continue;
      if (i > 0 && keys[i - 1].same_ends(k)) continue;
      targeted[k.target] = 1;
      edge_order.push_back(k.index);
    }
    keys = {};
    keep_in_order(edges, edge_order);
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
  SharedTextIndex ids(graph.nodes.size());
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
  // (source, target) pairs of the counted edges, made distinct by sorting;
  // a pair whose target is external is marked in its highest bit. The list
  // is made once, at the size the flow edges give it.
  constexpr uint64_t kToExternal = uint64_t{1} << 63;
  std::vector<uint64_t> pairs;
  if (!flow.empty()) {
    // Edges mostly share their kind: look a repeated kind up once.
    const api::SharedText* last_kind = nullptr;
    bool last_flows = false;
    auto flows = [&](const api::SharedText& kind) {
      if (!last_kind || !kind.same(*last_kind)) {
        last_kind = &kind;
        last_flows = flow.contains(kind);
      }
      return last_flows;
    };
    pairs.reserve(static_cast<size_t>(
        std::count_if(graph.edges.begin(), graph.edges.end(), [&](const api::Edge& e) { return flows(e.kind); })));
    const api::SharedText* last_source = nullptr;
    uint64_t s = 0;
    for (const api::Edge& e : graph.edges) {
      if (!flows(e.kind)) continue;
      // Edges come sorted by source: reuse the number of a repeated source.
      if (!last_source || !e.source.same(*last_source)) {
        last_source = &e.source;
        s = number(e.source);
      }
      const uint64_t t = number(e.target);
      if (external[t]) pairs.push_back(kToExternal | s << 32 | t);
      else if (!external[s]) pairs.push_back(s << 32 | t);
    }
  }
  if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  const size_t n = external.size();
  std::vector<std::int64_t> fan_in(n, 0), fan_out(n, 0), fan_out_external(n, 0);
  for (uint64_t p : pairs) {
    const uint64_t source = (p & ~kToExternal) >> 32;
    if (p & kToExternal) {
      ++fan_out_external[source];
    } else {
      ++fan_out[source];
      ++fan_in[p & 0xffffffffu];
    }
  }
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
