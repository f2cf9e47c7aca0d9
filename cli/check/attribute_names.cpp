#include "cli/check/attribute_names.hpp"

#include <algorithm>

#include "cli/config/languages.hpp"
#include "cli/dispatch.hpp"
#include "graph/builtin/catalogue.hpp"
#include "graph/builtin/specs.hpp"
#include "graph/cycles/cycles.hpp"
#include "graph/registry/write.hpp"
#include "plugin-api/registry.hpp"

namespace cli::check {
namespace {

// The keys of `table`'s table under `key`, into `out`.
void insert_keys(const toml::table& table, std::string_view key, NameSet& out) {
  if (const toml::table* inner = table[key].as_table()) {
    for (const auto& [name, value] : *inner) out.emplace(name.str());
  }
}

// The checks of a settings table (one with a `rules` key) that set `when`.
void insert_checks_with_when(const toml::table& settings, NameSet& out) {
  const toml::table* checks = settings["rules"]["checks"].as_table();
  if (checks == nullptr) return;
  for (const auto& [id, value] : *checks) {
    const toml::table* check = value.as_table();
    if (check != nullptr && check->contains("when")) out.emplace(id.str());
  }
}

// Whether a node of the files level of `snapshot` may hold `name`: the
// level declares it, or an internal node holds it.
bool level_holds(const graph::LanguageSnapshot& snapshot, std::string_view name) {
  const auto level = snapshot.graphs.find("files");
  if (level == snapshot.graphs.end()) return false;
  if (level->second.node_attributes.contains(std::string(name))) return true;
  for (const api::Node& node : level->second.nodes) {
    if (node.kind != "external" && node.attributes.contains(name)) return true;
  }
  return false;
}

bool defines(const std::map<std::string, NameSet, std::less<>>& sets, std::string_view key, std::string_view name) {
  const auto set = sets.find(key);
  return set != sets.end() && set->second.contains(name);
}

}  // namespace

ProjectNames project_names(const config::Config& config) {
  ProjectNames names;
  for (const auto& [table_name, table] : config.plugins.lang_tables) {
    insert_keys(table, "metrics", names.metrics[table_name]);
    if (table_name != "base") insert_checks_with_when(table, names.own_checks[table_name]);
  }
  for (const auto& [lang, settings] : config.plugins.typed.by_language) {
    insert_checks_with_when(settings, names.own_checks[lang]);
  }
  std::erase_if(names.metrics, [](const auto& entry) { return entry.second.empty(); });
  std::erase_if(names.own_checks, [](const auto& entry) { return entry.second.empty(); });
  return names;
}

const BuiltinNames& builtin_names() {
  static const BuiltinNames names = [] {
    BuiltinNames out;
    const graph::builtin::Builtin& catalogue = graph::builtin::builtin_catalogue();
    for (const auto& [key, attribute] : graph::builtin::builtin_node_attributes().first) out.common.insert(key);
    NameSet every;
    for (const auto& [key, attribute] : graph::builtin::builtin_coupling_attributes().first) every.insert(key);
    every.emplace(graph::cycles::kCycleAttribute);
    out.common.insert(every.begin(), every.end());
    // Each derived metric, compiled once for the writing of it, with the
    // names its formula reads.
    std::vector<const graph::registry::CompiledMetric*> derived;
    for (const graph::registry::CatalogueRegistry* fields :
         {&graph::registry::field_registry(), &graph::registry::graph_field_registry()}) {
      for (const graph::registry::CompiledMetric& metric : fields->registry.node_programs()) derived.push_back(&metric);
    }
    const std::map<std::string, toml::table> no_project;
    for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
      const std::string_view lang = plugin->name();
      NameSet& own = out.languages[std::string(lang)];
      const toml::table table = config::merged_plugin_table(lang, no_project);
      for (const api::LevelView& level : plugin_levels(lang, table)) {
        if (level.name != "files") continue;
        for (const auto& [key, spec] : level.node_attributes) own.insert(key);
      }
      own.insert(every.begin(), every.end());
      if (table["halstead"].is_table() && table["loc"].is_table()) {
        for (const auto& [key, field] : catalogue.ast) own.insert(key);
      }
      // A derived metric is written where all it reads is, which may take
      // another derived one.
      for (bool grew = true; grew;) {
        grew = false;
        for (const graph::registry::CompiledMetric* metric : derived) {
          if (own.contains(metric->key)) continue;
          const std::vector<std::string>& reads = metric->program.variables();
          if (std::all_of(reads.begin(), reads.end(), [&](const std::string& name) { return own.contains(name); })) {
            own.insert(metric->key);
            grew = true;
          }
        }
      }
    }
    return out;
  }();
  return names;
}

UnboundNames::UnboundNames(const std::map<std::string, graph::LanguageSnapshot>& languages,
                           const ProjectNames& project)
    : languages_(languages), project_(project) {}

Unread UnboundNames::judge(std::string_view lang, std::string_view rule, std::string_view name) {
  auto per_language = known_.find(lang);
  if (per_language == known_.end()) per_language = known_.try_emplace(std::string(lang)).first;
  auto known = per_language->second.find(name);
  if (known == per_language->second.end()) {
    known = per_language->second.emplace(std::string(name), known_to(lang, name)).first;
  }
  if (known->second) return Unread::kLacked;
  auto elsewhere = known_elsewhere_.find(name);
  if (elsewhere == known_elsewhere_.end()) {
    elsewhere = known_elsewhere_.emplace(std::string(name), known_elsewhere(name)).first;
  }
  if (!elsewhere->second) return Unread::kUnknown;
  return defines(project_.own_checks, lang, rule) ? Unread::kElsewhere : Unread::kLacked;
}

bool UnboundNames::known_to(std::string_view lang, std::string_view name) const {
  if (defines(project_.metrics, "base", name) || defines(project_.metrics, lang, name)) return true;
  const BuiltinNames& builtin = builtin_names();
  const auto own = builtin.languages.find(lang);
  if (own != builtin.languages.end() ? own->second.contains(name) : builtin.common.contains(name)) return true;
  const auto snapshot = languages_.find(std::string(lang));
  return snapshot != languages_.end() && level_holds(snapshot->second, name);
}

bool UnboundNames::known_elsewhere(std::string_view name) const {
  for (const auto& [table, metrics] : project_.metrics) {
    if (metrics.contains(name)) return true;
  }
  for (const auto& [lang, snapshot] : languages_) {
    if (level_holds(snapshot, name)) return true;
  }
  for (const auto& [lang, names] : builtin_names().languages) {
    if (names.contains(name)) return true;
  }
  return false;
}

std::vector<std::string> UnboundNames::writers(std::string_view name, std::string_view lang) const {
  NameSet out;
  for (const auto& [table, metrics] : project_.metrics) {
    if (table != "base" && table != lang && metrics.contains(name)) out.insert(table);
  }
  for (const auto& [other, snapshot] : languages_) {
    if (other != lang && level_holds(snapshot, name)) out.insert(other);
  }
  for (const auto& [other, names] : builtin_names().languages) {
    if (other != lang && names.contains(name)) out.insert(other);
  }
  return {out.begin(), out.end()};
}

}  // namespace cli::check
