#include "plugins/languages/ecmascript/plugin.hpp"

#include "plugins/languages/shared/detect.hpp"

namespace plugins::ecmascript {

bool EcmaScriptPlugin::detect(const toml::table& lang, const std::filesystem::path& root,
                              const api::WalkOptions&) const {
  return shared::detect_by_markers(lang, root);
}

std::optional<api::AstMetrics> EcmaScriptPlugin::measure(const api::Node& file, std::string_view bytes) const {
  return engine::file_metrics(bytes, dialect_for(file.id));
}

std::vector<engine::FunctionUnit> EcmaScriptPlugin::units(const api::Node& file, std::string_view bytes) const {
  return engine::function_units(bytes, dialect_for(file.id));
}

}  // namespace plugins::ecmascript
