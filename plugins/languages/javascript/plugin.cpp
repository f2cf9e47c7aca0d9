/*
 * Defines the JavaScript plugin as a final EcmaScriptPlugin, returned as one static instance by
 * plugin(). Its structure builds the module graph through ecmascript::structure::build_js. The
 * effective table's extensions serve both as the walked extensions and as the candidates tried
 * when resolving imports. The markers and the walk's tests flag, switches and ignored paths are
 * passed along with them. Every file gets the JavaScript dialect.
 */
#include "plugins/languages/javascript/plugin.hpp"

#include "plugins/languages/ecmascript/graph.hpp"
#include "plugins/languages/ecmascript/plugin.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::javascript {
namespace {

class JavaScriptPlugin final : public ecmascript::EcmaScriptPlugin {
 public:
  std::string_view name() const override { return "js"; }

  error::Result<api::FileGraph> structure(const toml::table& lang, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    // Read from the effective table `lang`, so narrowing the list also narrows what resolution can
    // reach.
    const std::vector<std::string> extensions = shared::string_list(lang, "extensions");
    const std::vector<std::string> markers = shared::string_list(lang, shared::kMarkersKey);
    return ecmascript::structure::build_js(
        root, {.walk_extensions = extensions, .candidate_extensions = extensions, .skip_tests = walk.tests,
               .switches = shared::walker_switches(walk),
               .ignore_paths = walk.paths, .markers = markers});
  }

 protected:
  config::Chain chain() const override { return config::Chain::JavaScript; }
  // The markers, and `extensions` of `structure`.
  std::vector<std::string_view> own_project_keys() const override { return {shared::kMarkersKey, "extensions"}; }
  // The file name is ignored: every file gets the same dialect.
  const ecmascript::Dialect& dialect_for(std::string_view) const override {
    return ecmascript::dialect::javascript();
  }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  // constinit makes the instance constant-initialised, so it exists before any dynamic initialiser
  // can call plugin().
  static constinit const JavaScriptPlugin instance;
  return instance;
}

}  // namespace plugins::javascript
