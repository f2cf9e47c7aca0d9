#include "plugins/languages/go/plugin.hpp"

#include "plugins/languages/go/dialect.hpp"
#include "plugins/languages/go/graph.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::go {
namespace {

class GoPlugin final : public shared::OnceBuiltDialect<Dialect> {
 public:
  std::string_view name() const override { return "go"; }

  bool detect(const toml::table& lang, const std::filesystem::path& root, const api::WalkOptions&) const override {
    return shared::detect_by_markers(lang, root);
  }

  // The builder reads the built-in table, never the project's: `lang` is not
  // passed on.
  error::Result<api::FileGraph> structure(const toml::table&, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    return structure::build(root, walk.tests, shared::walker_switches(walk));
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
