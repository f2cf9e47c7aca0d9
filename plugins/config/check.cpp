/*
 * Checks a language's effective table by running each schema decoder in turn, and then the
 * required keys for the C-family plugins. It returns the first error found.
 */
#include "plugins/config/check.hpp"

#include "plugins/config/cfamily_keys.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/config/principles.hpp"
#include "plugins/config/views.hpp"

namespace plugins::config {
namespace {

// Moves the error into `out` and returns true. Used with `||`, this stops at the first failure and
// leaves `err` holding only that error.
template <class T>
bool failed(error::Result<T> result, error::Error& out) {
  if (result) return false;
  out = std::move(result).error();
  return true;
}

}  // namespace

error::Result<void> check_language_table(const toml::table& table, std::string_view language) {
  // The empty text is never returned, because `err` is returned only after a failure has
  // overwritten it.
  error::Error err{std::string()};
  if (failed(try_edge_kinds(table), err) || failed(try_node_kinds(table), err) ||
      failed(try_node_attributes(table), err) || failed(try_edge_attributes(table), err) ||
      failed(try_attribute_groups(table), err) || failed(try_units(table), err) ||
      failed(try_spec_overrides(table), err) || failed(try_principles(table), err)) {
    return err;
  }
  const std::optional<Chain> chain = chain_of_plugin(language);
  // The default empty `language` matches no plugin, so the C-family check is skipped.
  if ((chain == Chain::C || chain == Chain::Cpp) && failed(try_cfamily_keys(table), err)) return err;
  return {};
}

}  // namespace plugins::config
