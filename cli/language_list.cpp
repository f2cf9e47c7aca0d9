/*
 * Builds one line naming each registered language plugin. entry_of renders a plugin's name plus
 * the string items of its configuration's "aliases" array in parentheses, and language_list sorts
 * those entries and joins them with ", ".
 */
#include "cli/language_list.hpp"

#include <algorithm>
#include <vector>

#include "plugin-api/registry.hpp"

namespace cli {
namespace {

std::string entry_of(const api::LanguagePlugin& plugin) {
  std::string entry(plugin.name());
  const toml::table config = plugin.config();
  const toml::array* aliases = config.get_as<toml::array>("aliases");
  if (aliases == nullptr) return entry;
  bool first = true;
  for (const toml::node& alias : *aliases) {
    const auto* text = alias.as_string();
    if (text == nullptr) continue;
    entry += first ? " (" : ", ";
    entry += text->get();
    first = false;
  }
  // When no item was a string, first is still true, so the entry is the bare name without empty
  // parentheses.
  if (!first) entry += ')';
  return entry;
}

}  // namespace

std::string language_list() {
  std::vector<std::string> entries;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    entries.push_back(entry_of(*plugin));
  }
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const std::string& entry : entries) {
    if (!out.empty()) out += ", ";
    out += entry;
  }
  return out;
}

}  // namespace cli
