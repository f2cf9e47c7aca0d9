#include "plugins/config/check.hpp"

#include "plugins/config/lookup.hpp"
#include "plugins/config/principles.hpp"
#include "plugins/config/views.hpp"

namespace plugins::config {
namespace {

template <class T>
bool failed(error::Result<T> result, error::Error& out) {
  if (result) return false;
  out = std::move(result).error();
  return true;
}

}  // namespace

error::Result<void> check_language_table(const toml::table& table) {
  error::Error err{std::string()};
  if (failed(try_edge_kinds(table), err) || failed(try_node_kinds(table), err) ||
      failed(try_node_attributes(table), err) || failed(try_edge_attributes(table), err) ||
      failed(try_attribute_groups(table), err) || failed(try_units(table), err) ||
      failed(try_spec_overrides(table), err) || failed(try_principles(table), err)) {
    return err;
  }
  return {};
}

}  // namespace plugins::config
