#include "plugin-api/plugin.hpp"

namespace api {

void LanguagePlugin::each_function(const toml::table& lang, std::span<const Node> nodes,
                                   const FunctionSink& take) const {
  for (auto& [node, counts] : functions(lang, nodes)) take(std::move(node), counts);
}

std::vector<ToolVersion> LanguagePlugin::versions(const toml::table&, const std::filesystem::path&,
                                                  const WalkOptions&) const {
  return {};
}

std::vector<NamedRoot> LanguagePlugin::roots(const toml::table&,
                                             const std::filesystem::path&) const {
  return {};
}

ReportOverride LanguagePlugin::report_override(const toml::table& lang) const {
  return ReportOverride::from_config(lang);
}

}  // namespace api
