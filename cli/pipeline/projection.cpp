/*
 * Turns one level of one language into a level graph. It starts from the plugin's level view, or
 * an empty "files" view, and layers on the builtin specs (with plugin overrides), the coupling
 * specs, the project specs and the threshold tiers. One pass over the level's data, `occurrences`,
 * gathers the attribute, kind and cycle names actually present, and every dictionary is cut down
 * to those names. The report lists come from the catalogue view, patched in order and kept to
 * internal-node attributes. The node, edge, cycle and stats data are moved in only after the last
 * use of the gathered name sets.
 */
#include "cli/pipeline/projection.hpp"

#include <unordered_set>

#include "cli/dispatch.hpp"
#include "graph/builtin/specs.hpp"

namespace cli::pipeline {

namespace {

using NameSet = std::unordered_set<std::string_view>;

// The attribute names of the level's nodes (all, and those of internal
// nodes) and of its edges. The views point into `data`, which outlives them.
struct Occurrences {
  NameSet node;
  NameSet internal;
  NameSet edge;
  NameSet node_kinds;
  NameSet edge_kinds;
  NameSet cycle_kinds;
};

// A node is internal unless its own "external" attribute is the boolean true, or its kind is
// declared with `external` set. A non-boolean "external" value is ignored, and a kind missing from
// `kinds` counts as internal.
bool is_internal(const api::Node& node, const api::NodeKinds& kinds) {
  const auto ext = node.attributes.find("external");
  if (ext != node.attributes.end() && std::holds_alternative<bool>(ext->second) && std::get<bool>(ext->second)) {
    return false;
  }
  const auto kind = kinds.find(node.kind);
  return kind == kinds.end() || !kind->second.external.value_or(false);
}

// Adds keys to a set. Consecutive nodes mostly carry the same keys, so a key
// equal to the one seen at the same position of the previous map skips the
// hash set.
class NameCollector {
 public:
  explicit NameCollector(NameSet& names) : names_(names) {}
  // The key at position `i` of a map.
  void add(size_t i, std::string_view key) {
    // Take nodes keyed {a,b} and then {a,c}. For the second node, "a" matches `previous_[0]` and
    // is skipped, while "c" differs from "b", so it is inserted and replaces `previous_[1]`. A key
    // is recorded in `previous_` only after it has been inserted, so a skip never loses a name.
    if (i < previous_.size() && previous_[i] == key) return;
    names_.insert(key);
    if (i < previous_.size()) {
      previous_[i] = key;
    } else {
      previous_.push_back(key);
    }
  }

 private:
  NameSet& names_;
  std::vector<std::string_view> previous_;
};

Occurrences occurrences(const LevelData& data, const api::NodeKinds& kinds) {
  Occurrences o;
  // Each collector keeps its own `previous_` row, so `internal_names` compares a node only with
  // the previous internal node.
  NameCollector node_names(o.node), internal_names(o.internal), edge_names(o.edge);
  // One walk of each node's values serves both sets.
  for (const api::Node& node : data.nodes) {
    const bool internal = is_internal(node, kinds);
    size_t i = 0;
    for (const auto& [key, value] : node.attributes) {
      node_names.add(i, key);
      if (internal) internal_names.add(i, key);
      ++i;
    }
    o.node_kinds.insert(node.kind);
  }
  for (const api::Edge& edge : data.edges) {
    size_t i = 0;
    for (const auto& [key, value] : edge.attributes) edge_names.add(i++, key);
    o.edge_kinds.insert(edge.kind);
  }
  for (const graph::CycleGroup& cycle : data.cycles) o.cycle_kinds.insert(cycle.kind);
  return o;
}

template <class Map>
void keep_keys(Map& map, const NameSet& keep) {
  // Drops every entry whose key is not in `keep`.
  std::erase_if(map, [&](const auto& entry) { return !keep.contains(entry.first); });
}

template <class Map>
void insert_all(Map& into, Map from) {
  // A key already in `into` is overwritten, so later sources win.
  for (auto& [key, value] : from) into.insert_or_assign(key, std::move(value));
}

// The catalogue list patched by each patch in turn and kept to "kind" and
// the attributes of internal nodes.
std::vector<std::string> view_list(std::vector<std::string> list, std::span<const api::ReportOverride> patches,
                                   api::ListOverride api::ReportOverride::*field, const NameSet& internal) {
  // Each patch works on the result of the one before it. The filter runs after all patches, so a
  // patch cannot bring in an attribute that no internal node carries, and "kind" always stays.
  for (const api::ReportOverride& patch : patches) list = (patch.*field).apply(list);
  std::erase_if(list, [&](const std::string& name) { return name != "kind" && !internal.contains(name); });
  return list;
}

std::vector<std::string> without(std::vector<std::string> list, std::initializer_list<std::string_view> names) {
  std::erase_if(list, [&](const std::string& n) {
    for (std::string_view drop : names) {
      if (n == drop) return true;
    }
    return false;
  });
  return list;
}

}  // namespace

graph::LevelGraph project_levels(std::optional<api::LevelView> level, LevelData data, const ThresholdTiers& tiers,
                                 const api::AttributeSpecs& project_specs, std::string_view lang,
                                 const toml::table& plugin_table, std::span<const api::ReportOverride> patches) {
  // The view is moved from `*level`, so `level` must not be read for its contents after this
  // point; only its presence is tested.
  api::LevelView view = level ? std::move(*level) : api::LevelView{};
  if (!level) view.name = "files";

  graph::LevelGraph out;
  auto [builtin_specs, builtin_groups] = graph::builtin::builtin_node_attributes();
  auto [coupling_specs, coupling_groups] = graph::builtin::builtin_coupling_attributes();

  out.node_attributes = std::move(view.node_attributes);
  // The builtin and coupling specs overwrite any plugin declaration of the same key.
  insert_all(out.node_attributes, plugin_apply_spec_overrides(lang, plugin_table, std::move(builtin_specs)));
  insert_all(out.node_attributes, std::move(coupling_specs));
  // `emplace` does not overwrite, so project specs only fill keys still absent.
  for (const auto& [key, spec] : project_specs) out.node_attributes.emplace(key, spec);

  out.attribute_groups = std::move(view.attribute_groups);
  insert_all(out.attribute_groups, std::move(builtin_groups));
  insert_all(out.attribute_groups, std::move(coupling_groups));

  // A tier whose metric has no spec is ignored. A tier whose spec is later trimmed away is lost
  // with it.
  for (const auto& [metric, tier] : tiers) {
    if (auto spec = out.node_attributes.find(metric); spec != out.node_attributes.end()) {
      spec->second.thresholds = api::Thresholds{tier.first, tier.second};
    }
  }

  const Occurrences seen = occurrences(data, view.node_kinds);
  keep_keys(out.node_attributes, seen.node);
  out.edge_attributes = std::move(view.edge_attributes);
  keep_keys(out.edge_attributes, seen.edge);
  out.edge_kinds = std::move(view.edge_kinds);
  keep_keys(out.edge_kinds, seen.edge_kinds);
  // This must run after `node_attributes` has been trimmed, so that only the groups referenced by
  // a kept attribute survive.
  NameSet used_groups;
  for (const auto& [key, spec] : out.node_attributes) {
    if (spec.group) used_groups.insert(*spec.group);
  }
  keep_keys(out.attribute_groups, used_groups);
  out.node_kinds = std::move(view.node_kinds);
  keep_keys(out.node_kinds, seen.node_kinds);
  out.cycle_kinds = std::move(view.cycle_kinds);
  // The builtin cycle kinds replace plugin kinds of the same name.
  insert_all(out.cycle_kinds, graph::builtin::builtin_cycle_kinds());
  keep_keys(out.cycle_kinds, seen.cycle_kinds);

  graph::builtin::ReportLists report = graph::builtin::builtin_report_view();
  const NameSet& internal = seen.internal;
  std::vector<std::string> columns =
      view_list(std::move(report.columns), patches, &api::ReportOverride::columns, internal);
  out.ui.card = view_list(std::move(report.card), patches, &api::ReportOverride::card, internal);
  out.ui.size = view_list(std::move(report.size), patches, &api::ReportOverride::size, internal);
  out.ui.filter = view_list(std::move(report.filter), patches, &api::ReportOverride::filter, internal);
  // Sort and summary are derived from the patched columns; summary also drops "cycle".
  out.ui.sort = without(columns, {"kind"});
  out.ui.summary = without(columns, {"kind", "cycle"});
  out.ui.columns = std::move(columns);
  // The first catalogue entry that, after its leading '-' is stripped, is "kind" or an internal
  // attribute becomes the default sort; for example "-x" becomes "x". If no entry qualifies,
  // `default_sort` is left unchanged.
  for (std::string_view name : report.default_sort) {
    if (name.starts_with('-')) name.remove_prefix(1);
    if (name == "kind" || internal.contains(name)) {
      out.ui.default_sort = std::string(name);
      break;
    }
  }
  if (view.grouping) {
    // A keyed grouping needs its key to be a kept node attribute; a grouping without a key needs a
    // function.
    const bool keep = view.grouping->key ? out.node_attributes.contains(*view.grouping->key)
                                         : view.grouping->function.has_value();
    if (keep) out.ui.grouping = std::move(view.grouping);
  }

  out.nodes = std::move(data.nodes);
  out.edges = std::move(data.edges);
  out.cycles = std::move(data.cycles);
  out.stats = std::move(data.stats);
  return out;
}

}  // namespace cli::pipeline
