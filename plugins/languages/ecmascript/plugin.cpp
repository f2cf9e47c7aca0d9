#include "plugins/languages/ecmascript/plugin.hpp"

namespace plugins::ecmascript {

std::optional<api::AstMetrics> EcmaScriptPlugin::measure(const api::Node& file, std::string_view bytes,
                                                         bool& over_budget) const {
  return engine::file_metrics(bytes, dialect_for(file.id), &over_budget);
}

std::vector<engine::FunctionUnit> EcmaScriptPlugin::units(const api::Node& file, std::string_view bytes) const {
  return engine::function_units(bytes, dialect_for(file.id));
}

}  // namespace plugins::ecmascript
