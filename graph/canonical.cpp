#include "graph/canonical.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace graph {
namespace {

std::string_view sort_key(const jsonio::Value& element, std::string_view name) {
  if (!element.is_object()) return {};
  const auto& obj = element.get_ref<const jsonio::Value::object_t&>();
  const auto it = obj.find(name);
  if (it == obj.end() || !it->second.is_string()) return {};
  return it->second.get_ref<const jsonio::Value::string_t&>();
}

// Sorts `array` stably by the keys `names`, most significant first.
template <std::size_t N>
void sort_by(jsonio::Value& array, const std::array<std::string_view, N>& names) {
  auto& elements = array.get_ref<jsonio::Value::array_t&>();
  if (elements.size() < 2) return;
  struct Entry {
    std::array<std::string_view, N> keys;
    std::size_t index;
  };
  std::vector<Entry> entries(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    entries[i].index = i;
    for (std::size_t k = 0; k < N; ++k) entries[i].keys[k] = sort_key(elements[i], names[k]);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.keys < b.keys; });
  bool moved = false;
  for (std::size_t i = 0; i < entries.size() && !moved; ++i) moved = entries[i].index != i;
  if (!moved) return;
  jsonio::Value::array_t sorted;
  sorted.reserve(elements.size());
  for (const Entry& e : entries) sorted.push_back(std::move(elements[e.index]));
  elements = std::move(sorted);
}

constexpr std::array<std::string_view, 1> kNodeOrder = {"id"};
constexpr std::array<std::string_view, 3> kEdgeOrder = {"source", "target", "kind"};

}  // namespace

void canonicalize_snapshot_json(jsonio::Value& value) {
  // Depth first with an explicit stack, so that no nesting can exhaust the
  // call stack. Sorting an array moves its elements without changing them,
  // so an object's own arrays may be sorted before its members are visited.
  std::vector<jsonio::Value*> pending{&value};
  while (!pending.empty()) {
    jsonio::Value& v = *pending.back();
    pending.pop_back();
    if (v.is_array()) {
      for (auto& element : v.get_ref<jsonio::Value::array_t&>()) pending.push_back(&element);
    } else if (v.is_object()) {
      auto& obj = v.get_ref<jsonio::Value::object_t&>();
      if (auto it = obj.find("nodes"); it != obj.end() && it->second.is_array()) sort_by(it->second, kNodeOrder);
      if (auto it = obj.find("edges"); it != obj.end() && it->second.is_array()) sort_by(it->second, kEdgeOrder);
      for (auto& [key, member] : obj) pending.push_back(&member);
    }
  }
}

}  // namespace graph
