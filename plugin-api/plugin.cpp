/*
 * Supplies the default bodies of LanguagePlugin's optional operations: empty versions, roots and
 * file filter, report patches read from the language table, every config key as a project key, and
 * a streaming form of `functions`.
 */
#include "plugin-api/plugin.hpp"

namespace api {

error::Result<void> LanguagePlugin::each_function(const toml::table& lang, std::span<const Node> nodes,
                                                  const FunctionSink& take) const {
  error::Result<std::vector<FunctionMeasurement>> measured = functions(lang, nodes);
  // A failure of `functions` returns its error before `take` sees any measurement.
  if (!measured) return std::move(measured).error();
  // Each node is moved out of the list into `take`; the counts go by reference.
  for (auto& [node, counts] : *measured) take(std::move(node), counts);
  return {};
}

std::vector<ToolVersion> LanguagePlugin::versions(const toml::table&, const std::filesystem::path&,
                                                  const WalkOptions&) const {
  return {};
}

std::vector<NamedRoot> LanguagePlugin::roots(const toml::table&,
                                             const std::filesystem::path&) const {
  return {};
}

FileFilter LanguagePlugin::graph_reads(const std::filesystem::path&, const WalkOptions&) const { return {}; }

ReportOverride LanguagePlugin::report_override(const toml::table& lang) const {
  return ReportOverride::from_config(lang);
}

std::vector<std::string> LanguagePlugin::project_keys() const {
  std::vector<std::string> keys;
  for (auto&& [key, value] : config()) keys.emplace_back(key.str());
  return keys;
}

}  // namespace api
