#include "plugins/languages/python/plugin.hpp"

#include "plugins/languages/python/dialect.hpp"
#include "plugins/languages/python/graph.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::python {
namespace {

class PythonPlugin final : public shared::BuiltinTablePlugin<Dialect, structure::build> {
 public:
  std::string_view name() const override { return "python"; }

 protected:
  config::Chain chain() const override { return config::Chain::Python; }
  const Dialect& dialect() const override { return dialect::build(); }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  static constinit const PythonPlugin instance;
  return instance;
}

}  // namespace plugins::python
