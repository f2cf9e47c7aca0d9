/*
 * Implements the model shared over a snapshot's "files" level. A caller picks a language, then
 * resolves the user's id to a principle or a metric key, and for a metric builds a principle with
 * metric_principle before ranking modules or choosing cycles. Rankings and cycle selections hold
 * pointers into the level's nodes and cycles, so the level must outlive them. Every sort orders
 * doubles through total_order_key, so NaN and signed zeros have a fixed place, and stable sorts
 * keep the level's node order for ties.
 */
#include "cli/recommend/model.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "cli/config/languages.hpp"
#include "cli/docs/names.hpp"
#include "graph/builtin/specs.hpp"
#include "platform/text/escape.hpp"

namespace cli::recommend {

namespace {

// The key of dependency cycles: it has no attribute spec of its own, yet it is accepted wherever a
// metric key is, and several functions below treat it apart.
constexpr std::string_view kCycle = "cycle";

std::string joined(std::span<const std::string> items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

// Null when the level declares no spec for the key; callers then fall back to the key itself, with
// no thresholds and no description.
const api::AttributeSpec* spec_of(const graph::LevelGraph& level, std::string_view key) {
  const auto it = level.node_attributes.find(std::string(key));
  return it == level.node_attributes.end() ? nullptr : &it->second;
}

// Lower case as far as it can matter for a metric key: ASCII letters, and the
// Kelvin sign, the one character outside ASCII whose lower case is an ASCII
// letter on its own.
std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\xE2\x84\xAA") == 0) {
      out += 'k';
      i += 2;
      continue;
    }
    const char c = text[i];
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

bool is_key(const graph::LevelGraph& level, std::string_view key) {
  return key == kCycle || level.node_attributes.contains(std::string(key));
}

// A prefix match by whole path segments: "src" matches "src" and "src/a.rs" but not "srcx/a.rs".
bool equal_or_under(std::string_view path, std::string_view prefix) {
  return path == prefix || (path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '/');
}

}  // namespace

// Non-negative doubles already order like their bits read as signed integers. For negative ones,
// XOR with INT64_MAX flips every bit but the sign, which reverses their order: -2.0 would
// otherwise sort above -1.0, and after the flip it sorts below. -0.0 maps to -1, just under +0.0's
// 0.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

error::Result<ChosenLanguage> pick_snapshot_language(const graph::Snapshot& snapshot,
                                                     const std::optional<std::string>& language,
                                                     const std::optional<std::string>& id) {
  const auto& languages = snapshot.languages;
  std::vector<std::string> ids;
  for (const auto& [name, _] : languages) ids.push_back(name);
  if (language) {
    // The lookup uses the alias-resolved name, but the error quotes the name as typed.
    const std::string name = config::resolve_language_alias(*language);
    if (const auto it = languages.find(name); it != languages.end()) return ChosenLanguage{it->first, &it->second};
    return error::Error(
        text::escape_controls("language " + *language + " not found in snapshot; available: " + joined(ids)));
  }
  // A sole language is taken even when `id` names nothing in it; build_recommendations resolves
  // the focus against it afterwards.
  if (languages.size() == 1) return ChosenLanguage{languages.begin()->first, &languages.begin()->second};
  if (id) {
    std::vector<std::string> carriers;
    for (const auto& [name, lang] : languages) {
      // A language carries the id when one of its principles has exactly that id, or when its
      // "files" level declares an attribute of that key. Unlike resolve_focus_id, no lower-casing
      // or dotted-suffix match is tried here.
      const bool principle = std::any_of(lang.principles.begin(), lang.principles.end(),
                                         [&](const api::Principle& p) { return p.id == *id; });
      const auto files = lang.graphs.find("files");
      const bool metric = files != lang.graphs.end() && files->second.node_attributes.contains(*id);
      if (principle || metric) carriers.push_back(name);
    }
    if (carriers.size() == 1) return ChosenLanguage{carriers.front(), &languages.at(carriers.front()), true};
    if (carriers.size() > 1) {
      return error::Error(text::escape_controls(*id + " found in languages: " + joined(carriers) +
                                                "; specify --language <name> to disambiguate"));
    }
  }
  // Reached without --language and with no id or no carrier: an empty snapshot fails, otherwise
  // the first language in map order is taken.
  if (languages.empty()) return error::Error("snapshot has no languages; regenerate the report with `vorlix report`");
  return ChosenLanguage{languages.begin()->first, &languages.begin()->second};
}

error::Result<Focus> resolve_focus_id(const graph::LevelGraph& level, std::span<const api::Principle> principles,
                                      std::string_view id) {
  // Principle ids match exactly and win over a metric key of the same name.
  for (const api::Principle& p : principles) {
    if (p.id == id) return Focus{Focus::Kind::Principle, p.id};
  }
  // Next comes the whole id lower-cased, then only the text after its last dot. For example,
  // "Lint.Cycle" fails as "lint.cycle" and resolves as "cycle".
  if (std::string l = lower(id); is_key(level, l)) return Focus{Focus::Kind::Metric, std::move(l)};
  const std::size_t dot = id.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? id : id.substr(dot + 1);
  if (std::string ls = lower(last); is_key(level, ls)) return Focus{Focus::Kind::Metric, std::move(ls)};

  // The error lists "cycle" and the Int and Float attribute keys, sorted, then the principle ids
  // in their given order.
  std::vector<std::string> metrics{std::string(kCycle)};
  for (const auto& [key, spec] : level.node_attributes) {
    if (spec.value_type == api::ValueType::Int || spec.value_type == api::ValueType::Float) metrics.push_back(key);
  }
  std::sort(metrics.begin(), metrics.end());
  std::vector<std::string> ids;
  for (const api::Principle& p : principles) ids.push_back(p.id);
  return error::Error(text::escape_controls("unknown --focus '" + std::string(id) + "'. Metrics: " + joined(metrics) +
                                            ". Principles: " + joined(ids)));
}

api::Principle metric_principle(const graph::LevelGraph& level, std::span<const api::Principle> principles,
                                std::string_view key) {
  // For "cycle", a principle that already sorts by cycle is copied and renamed, keeping its prompt
  // and connections. Without one, the generic build below runs, whose spec lookup finds "cycle"
  // only if the level declares it.
  if (key == kCycle) {
    for (const api::Principle& p : principles) {
      if (p.sort_metric != kCycle) continue;
      api::Principle copy = p;
      copy.id = copy.label = copy.sort_metric = std::string(kCycle);
      return copy;
    }
  }
  api::Principle p;
  p.id = std::string(key);
  p.label = metric_label(level, key);
  p.title = metric_title(level, key);
  p.sort_metric = std::string(key);
  // The prompt is the spec's description passed through br_to_lines; connection sections are asked
  // for only for a spec in the "coupling" group.
  const api::AttributeSpec* spec = spec_of(level, key);
  if (spec && spec->description) p.prompt = graph::builtin::br_to_lines(*spec->description);
  p.doc_url = docs::canonical_base_doc_id(key);
  if (spec && spec->group == "coupling") p.connections = {"in", "out", "common"};
  return p;
}

double metric_value(const api::Node& node, std::string_view key) {
  const auto it = node.attributes.find(std::string(key));
  if (it == node.attributes.end()) return 0.0;
  // A stored NaN comes through as NaN, which the rankings place by total_order_key.
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&it->second)) return *d;
  return 0.0;
}

bool is_cycle_member(const api::Node& node) {
  const auto it = node.attributes.find(std::string(kCycle));
  // Only the attribute's type is checked, so any text marks membership; external nodes never
  // count.
  return is_module(node) && it != node.attributes.end() && std::holds_alternative<std::string>(it->second);
}

bool is_module(const api::Node& node) { return node.kind != "external"; }

ModuleRanking rank_modules(const graph::LevelGraph& level, std::string_view key) {
  ModuleRanking ranking;
  // For "cycle", only cycle members are ranked, by "hk" descending, and each one counts as both a
  // warning and an info.
  if (key == kCycle) {
    for (const api::Node& node : level.nodes) {
      if (is_cycle_member(node)) ranking.modules.push_back(&node);
    }
    std::stable_sort(ranking.modules.begin(), ranking.modules.end(), [](const api::Node* a, const api::Node* b) {
      return total_order_key(metric_value(*a, "hk")) > total_order_key(metric_value(*b, "hk"));
    });
    ranking.warn_count = ranking.info_count = ranking.modules.size();
    return ranking;
  }

  // Keys are computed once per module so the comparator compares integers. Ties on the value fall
  // to sloc, then to items, both descending, then to level order.
  struct Ranked {
    std::int64_t value, sloc, items;
    const api::Node* node;
  };
  std::vector<Ranked> ranked;
  const api::AttributeSpec* spec = spec_of(level, key);
  const api::Thresholds* tiers = spec && spec->thresholds ? &*spec->thresholds : nullptr;
  for (const api::Node& node : level.nodes) {
    if (!is_module(node)) continue;
    const double v = metric_value(node, key);
    if (tiers) {
      // A tier counts a module only when the value is strictly above it: with warning 10 and info
      // 5, a value of 10 adds one info and no warning. A positive NaN counts nowhere yet ranks
      // first.
      ranking.warn_count += v > tiers->warning;
      ranking.info_count += v > tiers->info;
    }
    ranked.push_back({total_order_key(v), total_order_key(metric_value(node, "sloc")),
                      total_order_key(metric_value(node, "items")), &node});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.value != b.value) return a.value > b.value;
    if (a.sloc != b.sloc) return a.sloc > b.sloc;
    return a.items > b.items;
  });
  ranking.modules.reserve(ranked.size());
  for (const Ranked& r : ranked) ranking.modules.push_back(r.node);
  return ranking;
}

std::vector<CycleSelection> select_cycles(const graph::LevelGraph& level, std::uint64_t count) {
  std::vector<const graph::CycleGroup*> order;
  for (const graph::CycleGroup& cycle : level.cycles) order.push_back(&cycle);
  const auto first_member = [](const graph::CycleGroup* c) {
    return c->nodes.empty() ? std::string_view() : std::string_view(c->nodes.front());
  };
  std::stable_sort(order.begin(), order.end(), [&](const graph::CycleGroup* a, const graph::CycleGroup* b) {
    const bool chain_a = a->kind == "chain", chain_b = b->kind == "chain";
    // Returning chain_a puts a chain first and is false for the reverse pair, as a strict ordering
    // needs.
    if (chain_a != chain_b) return chain_a;
    if (a->nodes.size() != b->nodes.size()) return a->nodes.size() > b->nodes.size();
    return first_member(a) < first_member(b);
  });
  // A count of 0 keeps no cycle; a count above the number of cycles keeps all of them.
  if (order.size() > count) order.resize(count);

  std::unordered_map<std::string_view, const api::Node*> by_id;
  // The index is built only when some cycle is kept. Its views point into the level's node ids,
  // and with duplicate ids the first node wins.
  if (!order.empty()) {
    by_id.reserve(level.nodes.size());
    for (const api::Node& node : level.nodes) by_id.emplace(node.id, &node);
  }
  std::vector<CycleSelection> selected;
  for (const graph::CycleGroup* cycle : order) {
    CycleSelection s{cycle, {}};
    for (const std::string& id : cycle->nodes) {
      // A member id with no node in the level is left out, so members may be fewer than
      // cycle->nodes.
      if (const auto it = by_id.find(id); it != by_id.end()) s.members.push_back(it->second);
    }
    std::stable_sort(s.members.begin(), s.members.end(), [](const api::Node* a, const api::Node* b) {
      return total_order_key(metric_value(*a, "hk")) > total_order_key(metric_value(*b, "hk"));
    });
    selected.push_back(std::move(s));
  }
  return selected;
}

error::Result<Severity> parse_severity(std::string_view text) {
  if (text == "info") return Severity::Info;
  if (text == "warning") return Severity::Warning;
  if (text == "auto") return Severity::Auto;
  return error::Error(
      ::text::escape_controls("invalid --severity '" + std::string(text) + "': expected info, warning, or auto"));
}

error::Result<std::vector<Severity>> parse_severities(std::span<const std::string> values) {
  if (values.empty()) return std::vector<Severity>{Severity::Warning, Severity::Info};
  std::vector<Severity> tiers;
  for (const std::string& value : values) {
    auto tier = parse_severity(value);
    // The first bad value ends parsing; no partial list comes back.
    if (!tier.ok()) return std::move(tier).error();
    tiers.push_back(*tier);
  }
  return tiers;
}

bool module_in_focus(const api::Node& node, const check::FocusFilter& filter) {
  if (filter.patterns.empty()) return true;
  const std::string_view shown = display_path(node.id);
  // When the node has a location inside the target, full is the filter's target, a '/', and that
  // location.
  const std::optional<std::string_view> relative = check::relative_location(node.id);
  std::string full;
  if (relative) full.append(filter.target).append("/").append(*relative);
  // A module of the target is placed as the gate places a violation; any
  // other module by its display path alone.
  return std::any_of(filter.patterns.begin(), filter.patterns.end(), [&](const check::FocusPattern& p) {
    if (relative) return check::focus_path_matches(p, *relative, full);
    // A module without such a location passes only non-relative patterns, matched by whole
    // segments against its display path.
    return !p.relative && equal_or_under(shown, p.path);
  });
}

std::string_view display_path(std::string_view id) {
  if (!id.starts_with('{')) return id;
  // Uses the first "}/" anywhere in the id: "{t}/a/b" gives "a/b", while "{t}" alone, with no
  // "}/", stays as it is.
  const std::size_t close = id.find("}/");
  return close == std::string_view::npos ? id : id.substr(close + 2);
}

std::string metric_label(const graph::LevelGraph& level, std::string_view key) {
  const api::AttributeSpec* spec = spec_of(level, key);
  if (spec && spec->short_) return *spec->short_;
  if (spec && spec->label) return *spec->label;
  return std::string(key);
}

std::string metric_title(const graph::LevelGraph& level, std::string_view key) {
  std::string label = metric_label(level, key);
  const api::AttributeSpec* spec = spec_of(level, key);
  if (spec && spec->name && *spec->name != label) label += " — " + *spec->name;
  return label;
}

std::string metric_name(const graph::LevelGraph& level, std::string_view key) {
  return key == kCycle ? std::string(kCycle) : metric_label(level, key);
}

std::int64_t rounded(double v) {
  // Converting NaN to an integer is undefined, so it maps to 0 first.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // 2^63 is the first double beyond the range; the largest below it fits.
  if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself is exact and in range, so only values below it saturate.
  if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::string labelled_value(const graph::LevelGraph& level, std::string_view key, double v) {
  if (key == kCycle) return std::string(kCycle);
  // With no spec for "hk", 12.5 gives "hk 13", since std::round takes halves away from zero.
  return metric_label(level, key) + " " + std::to_string(rounded(v));
}

}  // namespace cli::recommend
