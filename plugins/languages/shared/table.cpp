/*
 * Reads string lists and string-valued tables out of a TOML table, looks entries up by
 * string_view, and puts a dot before extensions. Values of any other type are skipped, not
 * reported.
 */
#include "plugins/languages/shared/table.hpp"

namespace plugins::shared {

std::vector<std::string> string_list(const toml::table& table, std::string_view key) {
  std::vector<std::string> list;
  if (const auto* array = table.get_as<toml::array>(key)) {
    for (const toml::node& item : *array) {
      // Items that are not strings are dropped, so [1, "a"] gives {"a"}.
      if (const auto* text = item.as_string()) list.push_back(text->get());
    }
  }
  return list;
}

std::map<std::string, std::string, std::less<>> string_entries(const toml::table& table, std::string_view key) {
  std::map<std::string, std::string, std::less<>> entries;
  if (const auto* inner = table.get_as<toml::table>(key)) {
    for (const auto& [name, value] : *inner) {
      if (const auto* text = value.as_string()) entries.emplace(std::string(name.str()), text->get());
    }
  }
  return entries;
}

const std::string* find_entry(const std::map<std::string, std::string, std::less<>>& entries,
                              std::string_view key) {
  // The transparent std::less<> comparator lets the string_view key be searched directly, with no
  // temporary string.
  const auto found = entries.find(key);
  return found == entries.end() ? nullptr : &found->second;
}

std::vector<std::string> dotted(const std::vector<std::string>& extensions) {
  std::vector<std::string> out;
  out.reserve(extensions.size());
  // For example {"py", "pyi"} gives {".py", ".pyi"}, and an empty extension becomes just ".".
  for (const std::string& extension : extensions) out.push_back("." + extension);
  return out;
}

}  // namespace plugins::shared
