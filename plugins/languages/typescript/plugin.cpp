/*
 * Supplies the TypeScript plugin as an EcmaScriptPlugin with its own name, configuration chain,
 * project keys and per-file dialect. `structure` builds the module graph from the effective table
 * and the walk options, while parsing and measuring come from the base class, which asks
 * `dialect_for` for each file's grammar.
 */
#include "plugins/languages/typescript/plugin.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/languages/ecmascript/choice.hpp"
#include "plugins/languages/ecmascript/graph.hpp"
#include "plugins/languages/ecmascript/plugin.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::typescript {
namespace {

class TypeScriptPlugin final : public ecmascript::EcmaScriptPlugin {
 public:
  std::string_view name() const override { return "ts"; }

  // Extensions, resolution order and markers come from the effective table, so project settings
  // override them; an empty `resolution_order` leaves relative imports unresolved.
  error::Result<api::FileGraph> structure(const toml::table& lang, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    const std::vector<std::string> extensions = shared::string_list(lang, "extensions");
    const std::vector<std::string> order = shared::string_list(lang, "resolution_order");
    const std::vector<std::string> markers = shared::string_list(lang, shared::kMarkersKey);
    // Declaration suffixes are read from the built-in table of this plugin's chain, so no project
    // setting can change them.
    const std::vector<std::string> declarations =
        shared::string_list(config::builtin(chain()), "declaration_suffixes");
    return ecmascript::structure::build_ts(
        root, {.walk_extensions = extensions, .candidate_extensions = order, .skip_tests = walk.tests,
               .switches = shared::walker_switches(walk),
               .ignore_paths = walk.paths, .markers = markers, .declaration_suffixes = declarations});
  }

 protected:
  config::Chain chain() const override { return config::Chain::TypeScript; }
  // The markers, and the two lists of `structure`.
  std::vector<std::string_view> own_project_keys() const override {
    return {shared::kMarkersKey, "extensions", "resolution_order"};
  }
  const ecmascript::Dialect& dialect_for(std::string_view path) const override {
    return ecmascript::typescript_dialect_for(path);
  }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  // Constant-initialized and never destroyed before exit, so the returned reference stays valid
  // for every caller.
  static constinit const TypeScriptPlugin instance;
  return instance;
}

}  // namespace plugins::typescript
