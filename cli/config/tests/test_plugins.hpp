// Nine stand-in language plugins with the ids and aliases of the real ones,
// registered in the program's order (C, JavaScript, C++, C#, Python,
// TypeScript, Rust, Go, Markdown) the first time `register_test_plugins` is
// called. A plugin "detects" its language when its marker file exists in the
// analysed directory; its built-in table holds `aliases`, `extensions` (but
// Rust's) and `marker`, and the stand-ins of C and C++ the keys the table
// check requires of those two ([edge_kinds.uses], [node_attributes.loc],
// [node_attributes.external], [ids].external, [structure].include_directive).
// Each reads its `aliases` as built in, as the real ones do, and the
// stand-in for Go its `marker` too.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "plugin-api/plugin.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config::testing {

class TestPlugin : public api::LanguagePlugin {
 public:
  TestPlugin(std::string id, std::initializer_list<const char*> aliases, std::initializer_list<const char*> extensions,
             std::string marker)
      : id_(std::move(id)), marker_(std::move(marker)) {
    toml::array alias_list;
    for (const char* alias : aliases) alias_list.push_back(alias);
    if (!alias_list.empty()) table_.insert("aliases", std::move(alias_list));
    if (extensions.size() > 0) {
      toml::array extension_list;
      for (const char* extension : extensions) extension_list.push_back(extension);
      table_.insert("extensions", std::move(extension_list));
    }
    table_.insert("marker", marker_);
    toml::table principle;
    principle.insert("id", "SRP");
    table_.insert("principles", toml::array{std::move(principle)});
    if (id_ == "c" || id_ == "cpp") {
      table_.insert("edge_kinds", toml::table{{"uses", toml::table{{"flow", true}, {"label", "uses"}}}});
      table_.insert("node_attributes",
                    toml::table{{"loc", toml::table{{"value_type", "int"}, {"label", "Lines"}}},
                                {"external", toml::table{{"value_type", "bool"}, {"label", "External"}}}});
      table_.insert("ids", toml::table{{"external", "ext:"}});
      table_.insert("structure", toml::table{{"include_directive", "include"}});
    }
  }

  std::string_view name() const override { return id_; }
  toml::table config() const override { return table_; }
  bool detect(const toml::table&, const std::filesystem::path& root, const api::WalkOptions&) const override {
    std::error_code ec;
    return std::filesystem::exists(root / marker_, ec);
  }
  std::vector<api::LevelView> levels(const toml::table&) const override { return {}; }
  error::Result<api::FileGraph> structure(const toml::table&, const std::filesystem::path&,
                                          const api::WalkOptions&) const override {
    return api::FileGraph{};
  }
  error::Result<api::Measurements> metrics(const toml::table&, std::span<const api::Node>) const override {
    return api::Measurements{};
  }
  error::Result<std::vector<api::FunctionMeasurement>> functions(const toml::table&,
                                                                 std::span<const api::Node>) const override {
    return std::vector<api::FunctionMeasurement>{};
  }
  std::vector<api::Principle> principles(const toml::table&, const api::WalkOptions&) const override { return {}; }
  api::AttributeSpecs apply_spec_overrides(const toml::table&, api::AttributeSpecs specs) const override {
    return specs;
  }
  std::vector<std::string> project_keys() const override {
    std::vector<std::string> keys;
    for (auto&& [key, value] : table_) {
      if (key.str() != "aliases" && (id_ != "go" || key.str() != "marker")) keys.emplace_back(key.str());
    }
    return keys;
  }

 private:
  std::string id_;
  std::string marker_;
  toml::table table_;
};

inline void register_test_plugins() {
  static const bool registered = [] {
    static TestPlugin c("c", {}, {"c", "h"}, "marker.c");
    static TestPlugin js("js", {"javascript"}, {"js", "jsx", "mjs", "cjs"}, "package.json");
    static TestPlugin cpp("cpp", {"c++", "cxx"}, {"cpp", "cc", "cxx", "hpp"}, "marker.cpp");
    static TestPlugin csharp("csharp", {"cs", "c#"}, {"cs"}, "marker.cs");
    static TestPlugin python("python", {"py"}, {"py"}, "pyproject.toml");
    static TestPlugin ts("ts", {"typescript"}, {"ts", "tsx"}, "tsconfig.json");
    static TestPlugin rust("rust", {}, {}, "Cargo.toml");
    static TestPlugin go("go", {"golang"}, {"go"}, "go.mod");
    static TestPlugin md("md", {"markdown"}, {"md", "markdown"}, "README.md");
    static api::PluginRegistration entries[] = {{c}, {js}, {cpp}, {csharp}, {python}, {ts}, {rust}, {go}, {md}};
    for (api::PluginRegistration& entry : entries) api::register_plugin(entry);
    return true;
  }();
  (void)registered;
}

}  // namespace cli::config::testing
