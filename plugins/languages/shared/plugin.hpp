// The operations every grammar-based language plugin shares, as a base class
// the language's plugin object derives from.
//
// A language plugs in its parameters by overriding:
//   name()        its id ("python")
//   chain()       the embedded layers of its built-in table
//   detect()      only when it is not found by markers: by a walk
//                 (detect_by_walk) or a test of its own
//   structure()   its structure builder; BuiltinTablePlugin for a builder
//                 that reads the built-in table only
//   measure(), units()   the engine with its dialect: OnceBuiltDialect for a
//                 dialect built once per process; a language that builds a
//                 dialect per file overrides both itself
//   level_set()   only when it lacks the functions level
// and inherits the rest:
//   config        a copy of the built-in table (built once per process)
//   detect        by the table's `detect_markers` (detect_by_markers)
//   levels        "files" and "functions" from the effective table
//   metrics       each readable file node measured by measure(); one whose
//                 parse runs out of its budget is left out
//   functions     each unit of each readable file node as a functions-level
//                 node ("<file id>#<name>@<first line>", parent the file),
//                 handed over one at a time by each_function
//   principles    the table's [[principles]] with their documentation links
//   apply_spec_overrides   the table's [specs] descriptions
//   versions, roots, report_override, graph_reads   as LanguagePlugin has
//                 them (none, none, the table's [report] patches, no filter:
//                 a language whose graph leaves listed files out by a rule
//                 of its own, its test files, overrides graph_reads)
//   project_keys  the keys the levels, principles and [specs] are read
//                 from, and own_project_keys(): what the language's own
//                 `detect`, `levels` and `structure` read of the effective
//                 table (by default `detect_markers`); a language that
//                 overrides one of those overrides own_project_keys() with it
// The plugin object has no fields; what it builds once lives in
// function-local statics of the language's code.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plugin-api/plugin.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/levels.hpp"

namespace plugins::shared {

class GrammarPlugin : public api::LanguagePlugin {
 public:
  toml::table config() const override;
  bool detect(const toml::table& lang, const std::filesystem::path& root, const api::WalkOptions& walk) const override;
  std::vector<api::LevelView> levels(const toml::table& lang) const override;
  error::Result<api::Measurements> metrics(const toml::table& lang, std::span<const api::Node> nodes) const override;
  error::Result<std::vector<api::FunctionMeasurement>> functions(const toml::table& lang,
                                                                 std::span<const api::Node> nodes) const override;
  error::Result<void> each_function(const toml::table& lang, std::span<const api::Node> nodes,
                                    const api::FunctionSink& take) const override;
  std::vector<api::Principle> principles(const toml::table& lang, const api::WalkOptions& walk) const override;
  api::AttributeSpecs apply_spec_overrides(const toml::table& lang, api::AttributeSpecs specs) const override;
  std::vector<std::string> project_keys() const override;

 protected:
  // The keys of the effective table that the language's own `detect`,
  // `levels` and `structure` read.
  virtual std::vector<std::string_view> own_project_keys() const { return {kMarkersKey}; }
  // The chain of the language's built-in table.
  virtual config::Chain chain() const = 0;
  // The levels the language produces.
  virtual Levels level_set() const { return Levels::files_and_functions; }
  // The counts of one file's bytes; nothing when the grammar cannot be set or
  // the parse fails, and then `over_budget` is set when the parse ran out of
  // its budget of work.
  virtual std::optional<api::AstMetrics> measure(const api::Node& file, std::string_view bytes,
                                                 bool& over_budget) const = 0;
  // The function units of one file's bytes, in the engine's order; empty
  // when the parse fails.
  virtual std::vector<engine::FunctionUnit> units(const api::Node& file, std::string_view bytes) const = 0;
};

// A language whose dialect is built once per process and shared by every
// file: `dialect()` returns the once-built value.
template <class D>
class OnceBuiltDialect : public GrammarPlugin {
 protected:
  virtual const D& dialect() const = 0;

  std::optional<api::AstMetrics> measure(const api::Node&, std::string_view bytes, bool& over_budget) const final {
    return engine::file_metrics(bytes, dialect(), &over_budget);
  }
  std::vector<engine::FunctionUnit> units(const api::Node&, std::string_view bytes) const final {
    return engine::function_units(bytes, dialect());
  }
};

// A language whose structure builder, like its dialect, reads the built-in
// table only: `structure` hands `build` the root, the skip-tests switch and
// the walker switches, and the ignore globs to a builder that takes them;
// the effective table goes no further.
//
//   class GoPlugin final : public shared::BuiltinTablePlugin<Dialect, structure::build> {
//     name(), chain() and dialect() of its own
//   };
template <class D, auto build>
class BuiltinTablePlugin : public OnceBuiltDialect<D> {
 public:
  error::Result<api::FileGraph> structure(const toml::table&, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    // A builder that counts the imports that name no file takes the
    // project's ignore globs too.
    if constexpr (std::is_invocable_v<decltype(build), const std::filesystem::path&, bool, const walker::Switches&,
                                      std::span<const std::string>>) {
      return build(root, walk.tests, walker_switches(walk), walk.paths);
    } else {
      return build(root, walk.tests, walker_switches(walk));
    }
  }
};

}  // namespace plugins::shared
