/*
 * Merges configuration tables layer over layer, with the overlay winning key by key. `deep_merge`
 * recurses into pairs of tables; for array values it hands a `principles` pair to `merge_by_id`
 * and an op-table over an array to `merge_list_override`, which runs it through `ListOverride`.
 * Every other overlay value replaces the base value or is added as a new key.
 */
#include "plugin-api/merge.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin-api/list_patch.hpp"

namespace api {
namespace {

constexpr std::string_view kPrinciples = "principles";

// The "id" of a principle entry, when it is a table whose "id" is a string.
const std::string* entry_id(const toml::node& element) {
  const toml::table* table = element.as_table();
  if (table == nullptr) return nullptr;
  const auto* id = table->get_as<std::string>("id");
  return id != nullptr ? &id->get() : nullptr;
}

}  // namespace

toml::table deep_merge(toml::table base, toml::table overlay) {
  for (auto&& [key, upper] : overlay) {
    toml::node* lower = base.get(key.str());
    if (lower != nullptr) {
      if (toml::table* lower_table = lower->as_table()) {
        if (toml::table* upper_table = upper.as_table()) {
          *lower_table = deep_merge(std::move(*lower_table), std::move(*upper_table));
          continue;
        }
      } else if (toml::array* lower_array = lower->as_array()) {
        // Matched by the key name alone, so a `principles` array at any depth merges by id.
        if (key.str() == kPrinciples) {
          if (toml::array* upper_array = upper.as_array()) {
            *lower_array = merge_by_id(std::move(*lower_array), std::move(*upper_array));
            continue;
          }
        } else if (const toml::table* ops = upper.as_table(); ops && is_list_override(*ops)) {
          *lower_array = merge_list_override(std::move(*lower_array), *ops);
          continue;
        }
      }
    }
    // Reached for a new key and for every type mismatch, such as a table over an array or a
    // scalar, where the overlay value replaces the base value whole.
    base.insert_or_assign(key, std::move(upper));
  }
  return base;
}

toml::array merge_by_id(toml::array base, toml::array overlay) {
  for (toml::node& element : overlay) {
    if (const std::string* id = entry_id(element)) {
      bool replaced = false;
      for (auto it = base.begin(); it != base.end(); ++it) {
        const std::string* other = entry_id(*it);
        if (other != nullptr && *other == *id) {
          base.replace(it, std::move(element));
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    base.push_back(std::move(element));
  }
  return base;
}

toml::array merge_list_override(toml::array base, const toml::table& ops) {
  ListOverride::Names names;
  names.reserve(base.size());
  for (const toml::node& element : base) {
    const auto* text = element.as_string();
    // A single non-string element leaves the array as it was, with the ops unused: ["a","b"] with
    // remove=["a"] gives ["b"], but ["a",1] stays whole.
    if (text == nullptr) return base;
    names.push_back(text->get());
  }
  toml::array result;
  for (std::string& name : ListOverride::parse(ops).apply(names)) result.push_back(std::move(name));
  return result;
}

}  // namespace api
