#include "plugin-api/plugin.hpp"

namespace api {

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
