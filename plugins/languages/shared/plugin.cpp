/*
 * Fills in the operations a grammar language inherits by handing each to a shared helper. The
 * config layer serves the table, levels, principles and spec overrides. The file walk of
 * measure.hpp, driven by the language's measure and units hooks, serves metrics and functions.
 * functions is each_function with a sink that gathers, so both share one walk.
 */
#include "plugins/languages/shared/plugin.hpp"

#include "plugins/config/principles.hpp"
#include "plugins/languages/shared/measure.hpp"

namespace plugins::shared {

toml::table GrammarPlugin::config() const { return config::builtin_copy(chain()); }

bool GrammarPlugin::detect(const toml::table& lang, const std::filesystem::path& root,
                           const api::WalkOptions&) const {
  return detect_by_markers(lang, root);
}

std::vector<api::LevelView> GrammarPlugin::levels(const toml::table& lang) const {
  return shared::levels(lang, level_set());
}

error::Result<api::Measurements> GrammarPlugin::metrics(const toml::table&, std::span<const api::Node> nodes) const {
  return measure_files(nodes, [this](const api::Node& file, std::string_view bytes, bool& over_budget) {
    return measure(file, bytes, over_budget);
  });
}

error::Result<std::vector<api::FunctionMeasurement>> GrammarPlugin::functions(
    const toml::table& lang, std::span<const api::Node> nodes) const {
  std::vector<api::FunctionMeasurement> out;
  error::Result<void> done = each_function(lang, nodes, [&](api::Node&& node, const api::AstMetrics& counts) {
    out.emplace_back(std::move(node), counts);
  });
  // An error from any file discards the units gathered so far, and only the error is returned.
  if (!done) return std::move(done).error();
  return out;
}

error::Result<void> GrammarPlugin::each_function(const toml::table&, std::span<const api::Node> nodes,
                                                 const api::FunctionSink& take) const {
  return for_each_source(nodes, [&](const api::Node& file, std::string_view bytes) {
    // A failed parse gives no units, so that file adds nothing; each unit goes to take as it comes
    // and none is kept.
    for (const engine::FunctionUnit& unit : units(file, bytes))
      take(unit_node(file, unit.kind, unit.name, unit.start_line), unit.metrics);
  });
}

std::vector<api::Principle> GrammarPlugin::principles(const toml::table& lang, const api::WalkOptions&) const {
  return config::principles(lang);
}

std::vector<std::string> GrammarPlugin::project_keys() const {
  std::vector<std::string> keys;
  // Keys come in this order: levels, principle links, specs, then the language's own, appended as
  // they come with nothing merged.
  for (std::string_view key : level_keys(level_set())) keys.emplace_back(key);
  for (std::string_view key : config::kPrincipleLinkKeys) keys.emplace_back(key);
  keys.emplace_back(config::kSpecsKey);
  for (std::string_view key : own_project_keys()) keys.emplace_back(key);
  return keys;
}

api::AttributeSpecs GrammarPlugin::apply_spec_overrides(const toml::table& lang, api::AttributeSpecs specs) const {
  return config::apply_spec_overrides(std::move(specs), lang);
}

}  // namespace plugins::shared
