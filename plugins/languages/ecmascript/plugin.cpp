#include "plugins/languages/ecmascript/plugin.hpp"

#include <optional>

#include "plugins/languages/ecmascript/modules.hpp"
#include "plugins/languages/ecmascript/test_files.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::ecmascript {

// The source root is found on the first question, so that a tree with no
// file of the language reads none of its settings.
api::FileFilter EcmaScriptPlugin::graph_reads(const std::filesystem::path& root, const api::WalkOptions& walk) const {
  return [root, tests = walk.tests, source = std::optional<SourceRoot>()](std::string_view path) mutable {
    if (!source) source = find_source_root(root);
    if (source->outside) return false;
    const std::filesystem::path& source_root = source->path;
    return shared::relative_text(path, source_root).has_value() && !has_skip_suffix(path, source_root) &&
           !(tests && ecmascript_is_test_path(path, source_root));
  };
}

std::optional<api::AstMetrics> EcmaScriptPlugin::measure(const api::Node& file, std::string_view bytes,
                                                         bool& over_budget) const {
  return engine::file_metrics(bytes, dialect_for(file.id), &over_budget);
}

std::vector<engine::FunctionUnit> EcmaScriptPlugin::units(const api::Node& file, std::string_view bytes) const {
  return engine::function_units(bytes, dialect_for(file.id));
}

}  // namespace plugins::ecmascript
