/*
 * Defines the C++ plugin as a cfamily::Plugin over the C++ dialect, reporting the name "cpp", the
 * Cpp config chain and the dialect from build; plugin() returns one constant-initialized instance.
 */
#include "plugins/languages/cpp/plugin.hpp"

#include "plugins/languages/cpp/dialect.hpp"
#include "plugins/languages/cfamily/plugin.hpp"

namespace plugins::cpp {
namespace {

class CppPlugin final : public cfamily::Plugin<Dialect> {
 public:
  std::string_view name() const override { return "cpp"; }

 protected:
  config::Chain chain() const override { return config::Chain::Cpp; }
  const Dialect& dialect() const override { return dialect::build(); }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  static constinit const CppPlugin instance;
  return instance;
}

}  // namespace plugins::cpp
