/*
 * Exposes the C language plugin as one constant-initialized instance built on the C-family plugin,
 * naming itself "c" and supplying the C configuration chain and the built C dialect.
 */
#include "plugins/languages/c/plugin.hpp"

#include "plugins/languages/c/dialect.hpp"
#include "plugins/languages/cfamily/plugin.hpp"

namespace plugins::c {
namespace {

class CPlugin final : public cfamily::Plugin<Dialect> {
 public:
  std::string_view name() const override { return "c"; }

 protected:
  config::Chain chain() const override { return config::Chain::C; }
  const Dialect& dialect() const override { return dialect::build(); }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  static constinit const CPlugin instance;
  return instance;
}

}  // namespace plugins::c
