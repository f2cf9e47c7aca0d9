/*
 * Defines the Rust plugin on top of the shared grammar plugin and hands out one static instance of
 * it. `structure` runs three steps in order on one fresh RustGraph: `cargo_metadata_offline`, then
 * `module_graph::build`, then `collapse`. If either of the first two fails, its error is returned
 * and nothing is collapsed. The other overrides pass their work to the config, toolchain and
 * metrics helpers.
 */
#include "plugins/languages/rust/plugin.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/config/views.hpp"
#include "plugins/languages/rust/collapse.hpp"
#include "plugins/languages/rust/crate_graph.hpp"
#include "plugins/languages/rust/metrics.hpp"
#include "plugins/languages/rust/module_graph.hpp"
#include "plugins/languages/rust/toolchain.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::rust {
namespace {

class RustPlugin final : public shared::GrammarPlugin {
 public:
  std::string_view name() const override { return "rust"; }

  // "files" with the crate grouping, edge attributes and attribute groups;
  // "functions" as every grammar-based language has it.
  std::vector<api::LevelView> levels(const toml::table& lang) const override {
    std::vector<api::LevelView> out = shared::levels(lang, shared::Levels::files_and_functions);
    // This relies on `shared::levels` putting the files level first.
    api::LevelView& files = out.front();
    files.edge_attributes = config::edge_attributes(lang);
    files.attribute_groups = config::attribute_groups(lang);
    const auto key = config::node_attribute_id(lang, "crate");
    // The crate grouping needs a `crate` node attribute in the built-in config. If the config
    // lacks it, this stops with a fault instead of producing an ungrouped level.
    if (!key) api::embedded_fault("rust/config.toml [node_attributes] is missing `crate`", "absent");
    files.grouping = api::Grouping{std::string(*key), std::nullopt};
    return out;
  }

  // The built-in table is what the walk reads: `lang` is not passed on.
  error::Result<api::FileGraph> structure(const toml::table&, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    RustGraph graph;
    // `build` expects `graph` to already hold the crate nodes, so it is given the same graph only
    // after this call.
    auto metadata = cargo_metadata_offline(root, graph);
    if (!metadata.ok()) return std::move(metadata).error();
    if (auto built = module_graph::build(*metadata, walk.tests, graph, root); !built.ok()) {
      return std::move(built).error();
    }
    return collapse::collapse(std::move(graph));
  }

  std::vector<api::ToolVersion> versions(const toml::table&, const std::filesystem::path&,
                                         const api::WalkOptions&) const override {
    // When no rustc version is found, the result is empty rather than an entry with no version.
    if (auto version = rustc_version()) return {{"rustc", std::move(*version)}};
    return {};
  }

  std::vector<api::NamedRoot> roots(const toml::table&, const std::filesystem::path&) const override {
    return toolchain_roots();
  }

 protected:
  config::Chain chain() const override { return config::Chain::Rust; }
  // The markers, and the two tables `levels` reads beside every language's.
  std::vector<std::string_view> own_project_keys() const override {
    return {shared::kMarkersKey, "edge_attributes", "attribute_groups"};
  }

  std::optional<api::AstMetrics> measure(const api::Node&, std::string_view bytes, bool& over_budget) const override {
    // The flag is passed by address so `file_metrics` can report that the file went over its
    // budget.
    return file_metrics(bytes, &over_budget);
  }
  std::vector<engine::FunctionUnit> units(const api::Node&, std::string_view bytes) const override {
    return function_units(bytes);
  }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  // Being `constinit` and const, the instance is built at compile time and is never constructed on
  // first call.
  static constinit const RustPlugin instance;
  return instance;
}

}  // namespace plugins::rust
