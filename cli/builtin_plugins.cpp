// The program's language plugins, registered before `main` in one fixed order.
//
// This is the only translation unit that registers plugins, so the order does
// not hang on the unspecified order of static initialisation across
// translation units. It belongs to the `vorlix` executable itself rather than
// to the cli library: a linker keeps every object file named on its command
// line, but drops an archive member nothing refers to. Unit tests link the
// library alone and register test plugins of their own.
//
// Adding a plugin (C, say):
//   1. Its folder exposes the stateless singleton through a function,
//        namespace plugins::c { const api::LanguagePlugin& plugin(); }
//      returning a function-local static (or a constinit object) of its .cpp.
//   2. Include that header below and add the plugin's two lines to
//      `register_builtin_plugins`, at its place in the order
//        C, JavaScript, C++, C#, Python, TypeScript, Rust, Go, Markdown
//      (the registry reads them back newest first: md, go, rust, ts, python,
//      csharp, cpp, js, c):
//        static api::PluginRegistration c{plugins::c::plugin()};
//        api::register_plugin(c);
//   3. Make sure the plugin's library is linked into the executable
//      (cli/CMakeLists.txt links the plugins library when it exists).

#include "plugin-api/registry.hpp"
#include "plugins/languages/c/plugin.hpp"
#include "plugins/languages/cpp/plugin.hpp"
#include "plugins/languages/csharp/plugin.hpp"
#include "plugins/languages/go/plugin.hpp"
#include "plugins/languages/javascript/plugin.hpp"
#include "plugins/languages/md/plugin.hpp"
#include "plugins/languages/python/plugin.hpp"
#include "plugins/languages/rust/plugin.hpp"
#include "plugins/languages/typescript/plugin.hpp"

namespace cli {
namespace {

void register_builtin_plugins() {
  // One entry per language, in the order above.
  static api::PluginRegistration c{plugins::c::plugin()};
  api::register_plugin(c);
  static api::PluginRegistration js{plugins::javascript::plugin()};
  api::register_plugin(js);
  static api::PluginRegistration cpp{plugins::cpp::plugin()};
  api::register_plugin(cpp);
  static api::PluginRegistration csharp{plugins::csharp::plugin()};
  api::register_plugin(csharp);
  static api::PluginRegistration python{plugins::python::plugin()};
  api::register_plugin(python);
  static api::PluginRegistration ts{plugins::typescript::plugin()};
  api::register_plugin(ts);
  static api::PluginRegistration rust{plugins::rust::plugin()};
  api::register_plugin(rust);
  static api::PluginRegistration go{plugins::go::plugin()};
  api::register_plugin(go);
  static api::PluginRegistration md{plugins::md::plugin()};
  api::register_plugin(md);
}

struct BuiltinPlugins {
  BuiltinPlugins() { register_builtin_plugins(); }
};

const BuiltinPlugins builtin_plugins;

}  // namespace
}  // namespace cli
