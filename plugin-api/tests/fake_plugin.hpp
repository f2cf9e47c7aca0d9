// A language plugin for tests: every operation returns what the test put in
// its fields, and counts its calls.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin-api/plugin.hpp"

namespace api::testing {

// Each override adds one to calls and then returns the field the test filled in; where an error
// field is set, that error comes back in place of the result.
struct FakePlugin : LanguagePlugin {
  explicit FakePlugin(std::string id, toml::table table = {})
      : id(std::move(id)), table(std::move(table)) {}

  std::string id;
  toml::table table;
  std::vector<LevelView> level_views;
  std::optional<error::Error> structure_error;
  FileGraph graph;
  std::vector<FileMeasurement> file_metrics;
  std::vector<LeftOut> left_out;
  std::optional<error::Error> metrics_error;
  std::vector<FunctionMeasurement> function_metrics;
  std::optional<error::Error> functions_error;
  std::vector<ToolVersion> tool_versions;
  std::vector<NamedRoot> named_roots;
  std::vector<Principle> principle_list;
  // Spec overrides: the description each listed metric gets.
  std::vector<std::pair<std::string, std::string>> descriptions;
  bool use_default_report = true;
  ReportOverride report;

  // Declared mutable because every override is const; a single counter serves all hooks together,
  // so it tells how many calls were made, not which hooks ran.
  mutable int calls = 0;
  // Overwritten by each call to metrics or functions, so it holds only the nodes passed to the
  // later of those two calls.
  mutable std::vector<Node> nodes_seen;

  std::string_view name() const override { return id; }
  toml::table config() const override { return table; }
  // Returns false whatever the table, path and options are.
  bool detect(const toml::table&, const std::filesystem::path&, const WalkOptions&) const override {
    ++calls;
    return false;
  }
  std::vector<LevelView> levels(const toml::table&) const override {
    ++calls;
    return level_views;
  }
  error::Result<FileGraph> structure(const toml::table&, const std::filesystem::path&,
                                     const WalkOptions&) const override {
    ++calls;
    // An error set by the test wins over graph, even when graph was filled in as well.
    if (structure_error) return *structure_error;
    return graph;
  }
  error::Result<Measurements> metrics(const toml::table&, std::span<const Node> nodes) const override {
    ++calls;
    nodes_seen.assign(nodes.begin(), nodes.end());
    if (metrics_error) return *metrics_error;
    // Builds a new Measurements from copies of both lists on each call, so later changes to the
    // fields do not reach results already returned.
    return Measurements{file_metrics, left_out};
  }
  error::Result<std::vector<FunctionMeasurement>> functions(const toml::table&,
                                                            std::span<const Node> nodes) const override {
    ++calls;
    nodes_seen.assign(nodes.begin(), nodes.end());
    if (functions_error) return *functions_error;
    return function_metrics;
  }
  std::vector<ToolVersion> versions(const toml::table&, const std::filesystem::path&,
                                    const WalkOptions&) const override {
    ++calls;
    return tool_versions;
  }
  std::vector<NamedRoot> roots(const toml::table&, const std::filesystem::path&) const override {
    ++calls;
    return named_roots;
  }
  std::vector<Principle> principles(const toml::table&, const WalkOptions&) const override {
    ++calls;
    return principle_list;
  }
  AttributeSpecs apply_spec_overrides(const toml::table&, AttributeSpecs specs) const override {
    ++calls;
    for (const auto& [metric, text] : descriptions) {
      // Only metrics already present in specs get the new text; a name in descriptions that specs
      // lacks is passed over.
      if (auto it = specs.find(metric); it != specs.end()) it->second.description = text;
    }
    return specs;
  }
  ReportOverride report_override(const toml::table& lang) const override {
    ++calls;
    // While use_default_report is true the base class answer is returned and report is ignored.
    return use_default_report ? LanguagePlugin::report_override(lang) : report;
  }
};

}  // namespace api::testing
