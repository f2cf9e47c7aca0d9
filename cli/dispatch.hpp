// Calls into one language plugin by its language id. Each function takes a
// fresh list of the registered plugins, calls the first (newest) plugin whose
// `name` equals `lang` byte for byte, and returns a fallback when none does;
// only `plugin_structure` fails for an unknown id. Aliases ("typescript")
// are resolved by the callers, not here.
//
// The pipeline calls them per language in this order: plugin_structure
// ("parse"), plugin_annotate_metrics ("complexity"), then plugin_roots,
// plugin_functions (when the "functions" level is on),
// plugin_report_override, plugin_apply_spec_overrides, plugin_principles and
// plugin_versions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"

namespace cli {

// Writes the measured counts, and the metrics derived from them, onto a node.
// The metric engine's `write_metrics` is the one the program passes; tests
// pass their own.
using MetricsWriter = std::function<void(api::Node&, const api::AstMetrics&)>;

// The plugin whose id is `lang`, or null.
const api::LanguagePlugin* find_plugin(std::string_view lang);

struct StructureResult {
  api::FileGraph graph;
  std::vector<api::LevelView> levels;
};

// `structure`, then `levels`. An error of `structure` comes back unchanged.
// Unknown id: "unknown plugin <lang>; built-in languages are: <list>".
error::Result<StructureResult> plugin_structure(std::string_view lang, const toml::table& table,
                                                const std::filesystem::path& root,
                                                const api::WalkOptions& walk);

// `levels`; unknown id: empty.
std::vector<api::LevelView> plugin_levels(std::string_view lang, const toml::table& table);

// What `plugin_annotate_metrics` did: how many nodes it wrote, and the file
// nodes the plugin left out, to be removed from the graph.
struct Annotated {
  std::uint64_t count = 0;
  std::vector<api::LeftOut> left_out;
};

// Measures the file nodes with `metrics` and writes each measurement onto
// every node with its id (a later measurement of the same id wins). An error
// of `metrics` comes back unchanged, nothing written. Unknown id: nothing
// written or left out, nodes untouched.
error::Result<Annotated> plugin_annotate_metrics(std::string_view lang, const toml::table& table,
                                                 std::span<api::Node> nodes, const MetricsWriter& write);

// The function-level nodes of `functions`, in order, each with its counts
// written by `write`; an error of `functions` comes back unchanged. Unknown
// id: empty.
error::Result<std::vector<api::Node>> plugin_functions(std::string_view lang, const toml::table& table,
                                                       std::span<const api::Node> nodes, const MetricsWriter& write);

// `roots`; unknown id: empty.
std::vector<api::NamedRoot> plugin_roots(std::string_view lang, const toml::table& table,
                                         const std::filesystem::path& root);

// `versions`; unknown id: empty.
std::vector<api::ToolVersion> plugin_versions(std::string_view lang, const toml::table& table,
                                              const std::filesystem::path& root,
                                              const api::WalkOptions& walk);

// `report_override`; unknown id: five empty patches.
api::ReportOverride plugin_report_override(std::string_view lang, const toml::table& table);

// `principles`; unknown id: empty.
std::vector<api::Principle> plugin_principles(std::string_view lang, const toml::table& table,
                                              const api::WalkOptions& walk);

// `apply_spec_overrides`; unknown id: `specs` unchanged.
api::AttributeSpecs plugin_apply_spec_overrides(std::string_view lang, const toml::table& table,
                                                api::AttributeSpecs specs);

}  // namespace cli
