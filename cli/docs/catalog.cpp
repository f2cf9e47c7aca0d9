/*
 * Builds what the docs command shows for one language by layering sources into one catalog. The
 * first layer is the plugin's files-level attributes or the common base's. Next come the
 * catalogue's node and coupling metrics, then only the new node metrics of the project. Last, the
 * principles are merged with the project's. The plugin table is merged from the project's tables
 * once and passed to every plugin call, and language detection uses the same project tables.
 */
#include "cli/docs/catalog.hpp"

#include "cli/config/languages.hpp"
#include "cli/config/shared_headers.hpp"
#include "cli/dispatch.hpp"
#include "graph/builtin/specs.hpp"
#include "plugin-api/merge.hpp"
#include "plugin-api/registry.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/principles.hpp"
#include "plugins/config/views.hpp"

namespace cli::docs {
namespace {

const std::map<std::string, toml::table>& project_tables(const std::optional<config::ProjectConfig>& project) {
  // A static empty map, so the returned reference stays valid when there is no project.
  static const std::map<std::string, toml::table> kNone;
  return project ? project->config.plugins.lang_tables : kNone;
}

}  // namespace

DocsCatalog build_docs_catalog(std::string_view lang, const std::optional<config::ProjectConfig>& project) {
  DocsCatalog catalog;
  const toml::table table = config::merged_plugin_table(lang, project_tables(project));
  config::LangConfig settings;
  if (project) {
    // If the effective settings fail to resolve, the defaults are kept and the catalog is still
    // built.
    if (auto effective = config::effective_lang_config(project->config, lang); effective.ok()) {
      settings = std::move(*effective);
    }
    catalog.templates = project->config.templates;
  }

  if (lang == "base") {
    // The attributes of the common base that every language's files level
    // starts from (`loc`, which a limit can name), as a project's
    // [plugins.base] words them.
    const toml::table base = api::deep_merge(plugins::config::builtin_copy(plugins::config::Chain::Base), table);
    catalog.metrics = plugins::config::node_attributes(base);
    catalog.categories = plugins::config::attribute_groups(base);
  }
  // Only the first level named files is taken, and it replaces whatever the base branch set
  // instead of merging with it.
  for (api::LevelView& level : plugin_levels(lang, table)) {
    if (level.name != "files") continue;
    catalog.metrics = std::move(level.node_attributes);
    catalog.categories = std::move(level.attribute_groups);
    break;
  }
  auto [node_specs, node_groups] = graph::builtin::builtin_node_attributes();
  // insert_or_assign: these built-in specs win over a plugin attribute of the same key, and the
  // coupling specs, which come later, win over the node ones.
  for (auto& [key, spec] : plugin_apply_spec_overrides(lang, table, std::move(node_specs))) {
    catalog.metrics.insert_or_assign(key, std::move(spec));
  }
  auto [coupling_specs, coupling_groups] = graph::builtin::builtin_coupling_attributes();
  for (auto& [key, spec] : coupling_specs) catalog.metrics.insert_or_assign(key, std::move(spec));
  for (auto& [key, group] : node_groups) catalog.categories.insert_or_assign(key, std::move(group));
  for (auto& [key, group] : coupling_groups) catalog.categories.insert_or_assign(key, std::move(group));
  for (const auto& [key, def] : settings.metrics) {
    if (def.scope != graph::builtin::Scope::Node) continue;
    // try_emplace: a project metric only adds a key not yet present and never replaces a built-in
    // or plugin one. Metrics of any other scope are skipped.
    catalog.metrics.try_emplace(key, def.to_attribute_spec());
  }

  std::vector<api::Principle> principles =
      lang == "base" ? plugins::config::principles(plugins::config::builtin(plugins::config::Chain::Base))
                     : plugin_principles(lang, table, config::walk_options(settings.ignore));
  catalog.principles = config::merge_principles(std::move(principles), settings.principles);
  return catalog;
}

std::vector<std::string> detected_languages(const std::optional<config::ProjectConfig>& project) {
  config::PluginTables tables;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    const std::string name(plugin->name());
    tables.insert_or_assign(name, config::merged_plugin_table(name, project_tables(project)));
  }
  api::WalkOptions walk;
  walk.tests = false;
  walk.gitignore = false;
  walk.ignore_files = false;
  walk.hidden = false;
  // The shared headers are settled on the tables before detection reads them, with the same root
  // and walk settings.
  config::settle_shared_headers(tables, project_tables(project), ".", walk);
  return config::detect_languages(tables, ".", walk);
}

std::set<std::string> category_keys(const DocsCatalog& catalog) {
  std::set<std::string> keys;
  // The std::set drops duplicates and sorts, so a group named by many metrics appears once.
  for (const auto& [key, group] : catalog.categories) keys.insert(key);
  for (const auto& [key, spec] : catalog.metrics) {
    if (spec.group) keys.insert(*spec.group);
  }
  return keys;
}

std::string_view metric_title(std::string_view key, const api::AttributeSpec& spec) {
  if (spec.name) return *spec.name;
  if (spec.label) return *spec.label;
  return key;
}

std::string_view principle_short_title(const api::Principle& principle) {
  constexpr std::string_view kDash = " — ";
  const std::string_view title = principle.title;
  // Example: "Size — Keep files small" gives "Keep files small". Only the first dash splits, so
  // any later one stays in the title.
  const auto at = title.find(kDash);
  return at == std::string_view::npos ? title : title.substr(at + kDash.size());
}

}  // namespace cli::docs
