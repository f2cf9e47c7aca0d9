// Test plugins for the document tests: one per built-in language, each with
// the language's real built-in configuration (principles, levels, spec
// overrides) and no analysis, registered once per test program so that the
// documents are tested for all nine languages whichever plugins the program
// itself registers.
#pragma once

#include <array>
#include <deque>
#include <string_view>

#include "plugin-api/registry.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace cli::docs::testing {

class ChainPlugin final : public plugins::shared::GrammarPlugin {
 public:
  ChainPlugin(std::string_view name, plugins::config::Chain chain) : name_(name), chain_(chain) {}
  std::string_view name() const override { return name_; }
  bool detect(const toml::table& lang, const std::filesystem::path& root, const api::WalkOptions&) const override {
    return plugins::shared::detect_by_markers(lang, root);
  }
  error::Result<api::FileGraph> structure(const toml::table&, const std::filesystem::path&,
                                          const api::WalkOptions&) const override {
    return api::FileGraph{};
  }

 protected:
  plugins::config::Chain chain() const override { return chain_; }
  std::optional<api::AstMetrics> measure(const api::Node&, std::string_view, bool&) const override {
    return std::nullopt;
  }
  std::vector<plugins::engine::FunctionUnit> units(const api::Node&, std::string_view) const override { return {}; }

 private:
  std::string_view name_;
  plugins::config::Chain chain_;
};

inline constexpr std::array<std::string_view, 9> kLanguages = {"c",  "cpp",    "csharp", "go", "js",
                                                               "md", "python", "rust",   "ts"};

// Registers the nine test plugins, once.
inline void register_test_plugins() {
  static const bool done = [] {
    static std::deque<ChainPlugin> plugins;
    static std::deque<api::PluginRegistration> entries;
    for (std::string_view name : kLanguages) {
      plugins.emplace_back(name, *plugins::config::chain_of_plugin(name));
      entries.push_back(api::PluginRegistration{plugins.back()});
      api::register_plugin(entries.back());
    }
    return true;
  }();
  (void)done;
}

}  // namespace cli::docs::testing
