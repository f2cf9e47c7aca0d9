/*
 * Defines the Go plugin as a BuiltinTablePlugin over the Go dialect and structure::build, named
 * "go" and configured from the Go chain, and serves it as a single constinit instance.
 */
#include "plugins/languages/go/plugin.hpp"

#include "plugins/languages/go/dialect.hpp"
#include "plugins/languages/go/graph.hpp"
#include "plugins/languages/go/test_files.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::go {
namespace {

class GoPlugin final : public shared::BuiltinTablePlugin<Dialect, structure::build> {
 public:
  std::string_view name() const override { return "go"; }

  api::FileFilter graph_reads(const std::filesystem::path& root, const api::WalkOptions& walk) const override {
    // Only when walk.tests is set does the filter reject the paths go_is_test_path calls test
    // files; otherwise an empty filter is returned.
    if (!walk.tests) return {};
    return [root](std::string_view path) { return !go_is_test_path(path, root); };
  }

 protected:
  config::Chain chain() const override { return config::Chain::Go; }
  const Dialect& dialect() const override { return dialect::build(); }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  static constinit const GoPlugin instance;
  return instance;
}

}  // namespace plugins::go
