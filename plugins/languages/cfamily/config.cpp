/*
 * Builds the C-family settings record from an effective table. The five list keys are read as
 * string lists in order. The five single settings come from `try_cfamily_keys`, and `or_stop`
 * turns a failure there into a stop of the program.
 */
#include "plugins/languages/cfamily/config.hpp"

#include "plugins/config/cfamily_keys.hpp"
#include "plugins/config/shape.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::cfamily {

CFamilyConfig config(const toml::table& lang) {
  // The required keys are checked first, so a faulty table stops the program before any list is
  // read; their strings are then moved into the record.
  config::CFamilyKeys keys = config::or_stop(config::try_cfamily_keys(lang));
  return CFamilyConfig{
      .extensions = shared::string_list(lang, "extensions"),
      .skip_dirs = shared::string_list(lang, "skip_dirs"),
      .test_dirs = shared::string_list(lang, "test_dirs"),
      .test_suffixes = shared::string_list(lang, "test_suffixes"),
      .include_dirs = shared::string_list(lang, "include_dirs"),
      .external_prefix = std::move(keys.external_prefix),
      .uses_kind = std::move(keys.uses_kind),
      .loc_attribute = std::move(keys.loc_attribute),
      .external_attribute = std::move(keys.external_attribute),
      .include_directive = std::move(keys.include_directive),
  };
}

}  // namespace plugins::cfamily
