/*
 * Defines the Python language plugin as a single constant-initialised static object built on the
 * shared table-driven plugin. It supplies the plugin's name, its config chain, its dialect, and
 * the filter of files the import graph reads.
 */
#include "plugins/languages/python/plugin.hpp"

#include "plugins/languages/python/dialect.hpp"
#include "plugins/languages/python/graph.hpp"
#include "plugins/languages/python/modules.hpp"
#include "plugins/languages/python/test_files.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::python {
namespace {

class PythonPlugin final : public shared::BuiltinTablePlugin<Dialect, structure::build> {
 public:
  std::string_view name() const override { return "python"; }

  // A file with no dotted name (an `__init__.py` at the root) is no module.
  api::FileFilter graph_reads(const std::filesystem::path& root, const api::WalkOptions& walk) const override {
    // The filter captures copies of `root` and the tests flag, so it stays valid after this call
    // returns. A path passes when it has a dotted name and, when `walk.tests` is set, is not a
    // test path.
    return [root, tests = walk.tests](std::string_view path) {
      return !(tests && py_is_test_path(path, root)) && file_to_module_path(root, path).has_value();
    };
  }

 protected:
  config::Chain chain() const override { return config::Chain::Python; }
  const Dialect& dialect() const override { return dialect::build(); }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  // constinit makes the object constant-initialised, so it exists before any dynamic
  // initialisation that might call `plugin()`.
  static constinit const PythonPlugin instance;
  return instance;
}

}  // namespace plugins::python
