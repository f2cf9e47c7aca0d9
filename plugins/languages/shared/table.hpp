// Reading the plain values of a language table the way every grammar-based
// plugin reads its settings: lists of names, tables of words.
//
// Nothing here fails. A list key that is absent or holds no array gives an
// empty list and its non-string items are skipped; a table key that is absent
// or holds no table gives an empty map and its non-string entries count as
// absent. Callers decide which absent value is a fault of the build.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::shared {

// The string items of the array under `key`, in order.
std::vector<std::string> string_list(const toml::table& table, std::string_view key);

// The string-valued entries of the table under `key`.
std::map<std::string, std::string, std::less<>> string_entries(const toml::table& table, std::string_view key);

// The value of `key` in `entries`, or null.
const std::string* find_entry(const std::map<std::string, std::string, std::less<>>& entries,
                              std::string_view key);

// Every extension with "." put in front, in the same order ("py" -> ".py").
std::vector<std::string> dotted(const std::vector<std::string>& extensions);

}  // namespace plugins::shared
