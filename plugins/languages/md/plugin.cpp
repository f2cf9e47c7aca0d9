#include "plugins/languages/md/plugin.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/principles.hpp"
#include "plugins/languages/md/graph.hpp"
#include "plugins/languages/md/settings.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/levels.hpp"

namespace plugins::md {
namespace {

class MarkdownPlugin final : public api::LanguagePlugin {
 public:
  std::string_view name() const override { return "md"; }

  toml::table config() const override { return config::builtin_copy(config::Chain::Markdown); }

  // Wherever the walk finds a document; Markdown has no test files. The
  // built-in table says where documents are, never the project's.
  bool detect(const toml::table&, const std::filesystem::path& root, const api::WalkOptions& walk) const override {
    const structure::MarkdownConfig& c = structure::config();
    return shared::detect_by_walk(root, shared::SourceSet{c.skip_dirs, c.extensions}, walk);
  }

  std::vector<api::LevelView> levels(const toml::table& lang) const override {
    return shared::levels(lang, shared::Levels::files);
  }

  error::Result<api::FileGraph> structure(const toml::table&, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    return structure::build(root, shared::walker_switches(walk));
  }

  error::Result<api::Measurements> metrics(const toml::table&, std::span<const api::Node>) const override {
    return api::Measurements{};
  }

  error::Result<std::vector<api::FunctionMeasurement>> functions(const toml::table&,
                                                                 std::span<const api::Node>) const override {
    return std::vector<api::FunctionMeasurement>{};
  }

  std::vector<api::Principle> principles(const toml::table&, const api::WalkOptions&) const override { return {}; }

  // What `levels` and `apply_spec_overrides` read; `detect` and `structure`
  // read the built-in table alone, and there are no principles.
  std::vector<std::string> project_keys() const override {
    std::vector<std::string> keys;
    for (std::string_view key : shared::level_keys(shared::Levels::files)) keys.emplace_back(key);
    keys.emplace_back(config::kSpecsKey);
    return keys;
  }

  // The layer's [specs] say what the code metrics mean for a document (it
  // has no decision points, say), as every language's do.
  api::AttributeSpecs apply_spec_overrides(const toml::table& lang, api::AttributeSpecs specs) const override {
    return config::apply_spec_overrides(std::move(specs), lang);
  }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  static constinit const MarkdownPlugin instance;
  return instance;
}

}  // namespace plugins::md
