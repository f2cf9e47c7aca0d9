// What the JavaScript and TypeScript plugins share: the operations of a
// grammar-based plugin whose dialect is chosen for each file, detection by
// markers (the grammar plugin's own), and the file graph of graph.hpp fed
// with the extensions of the effective table.
#pragma once

#include <string_view>

#include "plugins/languages/ecmascript/dialect.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::ecmascript {

class EcmaScriptPlugin : public shared::GrammarPlugin {
 public:
  // The files below the source root: none named as generated, configuration,
  // minified or bundled, no test file while test files are left out.
  api::FileFilter graph_reads(const std::filesystem::path& root, const api::WalkOptions& walk) const override;

 protected:
  // The once-built dialect the file at `path` is measured with.
  virtual const Dialect& dialect_for(std::string_view path) const = 0;

  std::optional<api::AstMetrics> measure(const api::Node& file, std::string_view bytes,
                                         bool& over_budget) const final;
  std::vector<engine::FunctionUnit> units(const api::Node& file, std::string_view bytes) const final;
};

}  // namespace plugins::ecmascript
