#include "graph/cycles/cycles.hpp"

#include "graph/coupling/text_index.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace graph::cycles {
namespace {

// Adjacency lists in one array: the list of u is items[start[u] .. start[u+1]).
struct Adjacency {
  std::vector<uint32_t> start;
  std::vector<uint32_t> items;
  size_t size(uint32_t u) const { return start[u + 1] - start[u]; }
  uint32_t at(uint32_t u, size_t k) const { return items[start[u] + k]; }
};

// Predecessor lists: for u from 0 upward, for each successor v of u in list
// order, u is appended to the list of v.
Adjacency predecessors(const Adjacency& succ) {
  const size_t n = succ.start.size() - 1;
  Adjacency adj;
  adj.start.assign(n + 1, 0);
  for (uint32_t v : succ.items) ++adj.start[v + 1];
  for (size_t i = 0; i < n; ++i) adj.start[i + 1] += adj.start[i];
  adj.items.resize(succ.items.size());
  std::vector<uint32_t> fill(adj.start.begin(), adj.start.end() - 1);
  for (uint32_t u = 0; u < n; ++u) {
    for (size_t k = 0; k < succ.size(u); ++k) adj.items[fill[succ.at(u, k)]++] = u;
  }
  return adj;
}

// The crate key of a member: its `crate` text, which the Rust plugin gives
// every file of a crate; none for a file of any other language.
std::optional<std::string_view> crate_key(const api::Node& node) {
  auto it = node.attributes.find("crate");
  if (it == node.attributes.end()) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&it->second)) return std::string_view(*s);
  return std::nullopt;
}

// Whether a component is reported: a member without a crate key settles it
// (reported); otherwise every member's key must be the same.
bool same_crate(const std::vector<api::Node>& nodes, const std::vector<uint32_t>& members) {
  std::optional<std::string_view> first;
  bool differ = false;
  for (uint32_t m : members) {
    auto key = crate_key(nodes[m]);
    if (!key) return true;
    if (!first) first = key;
    else if (*key != *first) differ = true;
  }
  return !differ;
}

const std::string kCycle(kCycleAttribute);

}  // namespace

std::vector<CycleGroup> annotate_cycles(api::FileGraph& graph, const coupling::FlowKinds& flow) {
  std::vector<api::Node>& nodes = graph.nodes;
  std::vector<CycleGroup> groups;
  if (nodes.empty()) return groups;
  const size_t n = nodes.size();

  // Successor lists straight from the edges, in two passes over them: one
  // counts each node's arcs, the other places them. No list of the arcs is
  // kept beside the edges.
  Adjacency succ;
  succ.start.assign(n + 1, 0);
  if (!graph.edges.empty() && !flow.empty()) {
    // Node position by id; of several nodes with one id the later wins.
    coupling::SharedTextIndex ids(n);
    std::vector<uint32_t> position;
    position.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t k = ids.number(nodes[i].id);
      if (k == position.size()) position.push_back(i);
      else position[k] = i;
    }
    auto index_of = [&](std::string_view id) {
      const uint32_t k = ids.find(id);
      return k == coupling::TextIndex::kNone ? coupling::TextIndex::kNone : position[k];
    };
    auto each_arc = [&](auto&& arc) {
      // Edges come sorted by source and mostly share their kind: look a
      // repeated source or kind up once.
      const api::SharedText* last_source = nullptr;
      uint32_t source = coupling::TextIndex::kNone;
      const api::SharedText* last_kind = nullptr;
      bool flows = false;
      for (const api::Edge& e : graph.edges) {
        if (!last_kind || !e.kind.same(*last_kind)) {
          last_kind = &e.kind;
          flows = flow.contains(e.kind);
        }
        if (!flows || e.source == e.target) continue;
        if (!last_source || !e.source.same(*last_source)) {
          last_source = &e.source;
          source = index_of(e.source);
        }
        if (source == coupling::TextIndex::kNone) continue;
        const uint32_t target = index_of(e.target);
        if (target == coupling::TextIndex::kNone) continue;
        arc(source, target);
      }
    };
    each_arc([&](uint32_t u, uint32_t) { ++succ.start[u + 1]; });
    for (size_t i = 0; i < n; ++i) succ.start[i + 1] += succ.start[i];
    succ.items.resize(succ.start[n]);
    std::vector<uint32_t> fill(succ.start.begin(), succ.start.end() - 1);
    each_arc([&](uint32_t u, uint32_t v) { succ.items[fill[u]++] = v; });
  }

  // First pass: finishing order of an iterative depth-first search.
  std::vector<uint8_t> visited(n, 0);
  std::vector<uint32_t> finish;
  finish.reserve(n);
  std::vector<std::pair<uint32_t, size_t>> stack;
  for (uint32_t i = 0; i < n; ++i) {
    if (visited[i]) continue;
    visited[i] = 1;
    stack.emplace_back(i, 0);
    while (!stack.empty()) {
      auto& [u, k] = stack.back();
      if (k >= succ.size(u)) {
        finish.push_back(u);
        stack.pop_back();
        continue;
      }
      const uint32_t v = succ.at(u, k++);
      if (!visited[v]) {
        visited[v] = 1;
        stack.emplace_back(v, 0);
      }
    }
  }

  // Second pass: components over the reversed edges, latest finish first.
  const Adjacency pred = predecessors(succ);
  succ = {};
  std::vector<uint8_t> assigned(n, 0);
  std::vector<const std::string*> kind_of(n, nullptr);
  static const std::string kMutual = "mutual", kChain = "chain";
  std::vector<uint32_t> todo, component;
  for (auto r = finish.rbegin(); r != finish.rend(); ++r) {
    if (assigned[*r]) continue;
    assigned[*r] = 1;
    todo.assign(1, *r);
    component.clear();
    while (!todo.empty()) {
      const uint32_t x = todo.back();
      todo.pop_back();
      component.push_back(x);
      for (size_t k = 0; k < pred.size(x); ++k) {
        const uint32_t y = pred.at(x, k);
        if (!assigned[y]) {
          assigned[y] = 1;
          todo.push_back(y);
        }
      }
    }
    if (component.size() < 2 || !same_crate(nodes, component)) continue;
    const std::string& kind = component.size() == 2 ? kMutual : kChain;
    CycleGroup group;
    group.kind = kind;
    group.nodes.reserve(component.size());
    for (uint32_t m : component) {
      kind_of[m] = &kind;
      group.nodes.push_back(nodes[m].id);
    }
    groups.push_back(std::move(group));
  }

  for (size_t i = 0; i < n; ++i) {
    if (kind_of[i]) nodes[i].attributes.insert_or_assign(kCycle, *kind_of[i]);
    else nodes[i].attributes.erase(kCycle);
  }
  return groups;
}

}  // namespace graph::cycles
