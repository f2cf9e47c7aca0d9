/*
 * Looks up a registered language plugin by its exact name and forwards one call to it. An unknown
 * name gives an empty or unchanged result, and an error only for structure. Every wrapper repeats
 * the lookup, so nothing is cached between calls. Two wrappers do more than forward. The metrics
 * one joins the plugin's measurements to the caller's nodes by id and hands each match to the
 * writer. The functions one keeps the nodes the plugin streams back through a callback.
 */
#include "cli/dispatch.hpp"

#include <map>
#include <string>
#include <utility>

#include "cli/language_list.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/registry.hpp"

namespace cli {

// Linear scan in registry order: the first plugin whose name matches wins, and a later plugin with
// the same name is never reached.
const api::LanguagePlugin* find_plugin(std::string_view lang) {
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    if (plugin->name() == lang) return plugin;
  }
  return nullptr;
}

error::Result<StructureResult> plugin_structure(std::string_view lang, const toml::table& table,
                                                const std::filesystem::path& root,
                                                const api::WalkOptions& walk) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  if (plugin == nullptr) {
    // The id comes from the caller, so its control characters are escaped before it goes into the
    // message.
    return error::Error("unknown plugin " + text::escape_controls(lang) +
                        "; built-in languages are: " + language_list());
  }
  error::Result<api::FileGraph> graph = plugin->structure(table, root, walk);
  if (!graph) return std::move(graph).error();
  // levels is asked only after structure has succeeded, and with the same table.
  return StructureResult{std::move(graph).value(), plugin->levels(table)};
}

std::vector<api::LevelView> plugin_levels(std::string_view lang, const toml::table& table) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  return plugin != nullptr ? plugin->levels(table) : std::vector<api::LevelView>{};
}

error::Result<Annotated> plugin_annotate_metrics(std::string_view lang, const toml::table& table,
                                                 std::span<api::Node> nodes, const MetricsWriter& write) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  if (plugin == nullptr) return Annotated{};
  // The plugin gets a read-only view of the same nodes, and all writing happens after it returns,
  // so a failed measurement leaves every node as it was.
  error::Result<api::Measurements> measured =
      plugin->metrics(table, std::span<const api::Node>(nodes.data(), nodes.size()));
  if (!measured) return std::move(measured).error();
  api::Measurements& measurements = *measured;
  // By node id; a later measurement of the same id replaces an earlier one.
  std::map<std::string_view, const api::AstMetrics*> by_id;
  // The string_view keys point into measurements.measured, which lives in `measured` until the
  // function returns.
  for (const auto& [id, counts] : measurements.measured) by_id.insert_or_assign(id, &counts);
  Annotated annotated;
  // Every node whose id has a measurement is written and counted, so two nodes sharing an id both
  // get the same counts and add two to count. Unmatched nodes are neither written nor counted.
  for (api::Node& node : nodes) {
    const auto it = by_id.find(node.id);
    if (it == by_id.end()) continue;
    write(node, *it->second);
    ++annotated.count;
  }
  // measurements is a reference into measured, so the plugin's left-out list is moved out of it.
  annotated.left_out = std::move(measurements.left_out);
  return annotated;
}

error::Result<std::vector<api::Node>> plugin_functions(std::string_view lang, const toml::table& table,
                                                       std::span<const api::Node> nodes, const MetricsWriter& write) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  if (plugin == nullptr) return std::vector<api::Node>{};
  // Each unit's counts are written onto its node as it comes; only the
  // nodes are kept.
  std::vector<api::Node> result;
  // write runs before the node is moved into result, so each kept node already carries its counts.
  // If each_function fails part way, the nodes gathered so far are dropped with the error.
  error::Result<void> done = plugin->each_function(table, nodes, [&](api::Node&& node, const api::AstMetrics& counts) {
    write(node, counts);
    result.push_back(std::move(node));
  });
  if (!done) return std::move(done).error();
  return result;
}

std::vector<api::NamedRoot> plugin_roots(std::string_view lang, const toml::table& table,
                                         const std::filesystem::path& root) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  return plugin != nullptr ? plugin->roots(table, root) : std::vector<api::NamedRoot>{};
}

std::vector<api::ToolVersion> plugin_versions(std::string_view lang, const toml::table& table,
                                              const std::filesystem::path& root,
                                              const api::WalkOptions& walk) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  return plugin != nullptr ? plugin->versions(table, root, walk) : std::vector<api::ToolVersion>{};
}

api::ReportOverride plugin_report_override(std::string_view lang, const toml::table& table) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  return plugin != nullptr ? plugin->report_override(table) : api::ReportOverride{};
}

std::vector<api::Principle> plugin_principles(std::string_view lang, const toml::table& table,
                                              const api::WalkOptions& walk) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  return plugin != nullptr ? plugin->principles(table, walk) : std::vector<api::Principle>{};
}

api::AttributeSpecs plugin_apply_spec_overrides(std::string_view lang, const toml::table& table,
                                                api::AttributeSpecs specs) {
  const api::LanguagePlugin* plugin = find_plugin(lang);
  // Without a plugin, the specs passed by value come back as they were.
  if (plugin == nullptr) return specs;
  return plugin->apply_spec_overrides(table, std::move(specs));
}

}  // namespace cli
