/*
 * Reads list patches from TOML and applies them to ordered name lists. `parse` turns an array into
 * a whole replacement and an op-table into separate edit fields, and treats values of the wrong
 * type as absent. `apply` runs the edits on a copy in a fixed order, then keeps each name only at
 * its first occurrence.
 */
#include "plugin-api/list_patch.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <vector>

namespace api {
namespace {

constexpr std::array<std::string_view, 7> kOpKeys{"add",   "remove", "replace", "prepend",
                                                  "clear", "after",  "before"};

// The string elements of an array value, in order; nothing for any other value.
ListOverride::Names strings_of(const toml::node* value) {
  ListOverride::Names names;
  if (value == nullptr) return names;
  const toml::array* array = value->as_array();
  if (array == nullptr) return names;
  names.reserve(array->size());
  for (const toml::node& element : *array) {
    if (const auto* text = element.as_string()) names.push_back(text->get());
  }
  return names;
}

// Pairs run in order against the growing result, so a later anchor may be a name an earlier pair
// inserted; only an anchor's first occurrence counts, and an absent anchor inserts nothing.
void insert_at_anchor(ListOverride::Names& result,
                      const std::vector<std::pair<std::string, ListOverride::Names>>& pairs,
                      bool after) {
  for (const auto& [anchor, names] : pairs) {
    auto it = std::find(result.begin(), result.end(), anchor);
    if (it == result.end()) continue;
    // When the anchor is the last name this is end(), so the names are appended.
    if (after) ++it;
    result.insert(it, names.begin(), names.end());
  }
}

void drop_duplicates(ListOverride::Names& names) {
  // Decide first, move afterwards: the views in `seen` point into `names`.
  std::set<std::string_view> seen;
  std::vector<bool> keep;
  keep.reserve(names.size());
  for (const std::string& name : names) keep.push_back(seen.insert(name).second);
  seen.clear();
  std::size_t out = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!keep[i]) continue;
    // A stable in-place compaction: kept names slide left in order, so [a,b,a,c] with flags
    // [1,1,0,1] becomes [a,b,c].
    if (out != i) names[out] = std::move(names[i]);
    ++out;
  }
  names.resize(out);
}

}  // namespace

ListOverride ListOverride::parse(const toml::node& value) {
  ListOverride patch;
  if (value.is_array()) {
    patch.replacement = strings_of(&value);
    return patch;
  }
  const toml::table* table = value.as_table();
  // Neither an array nor a table gives the empty patch, which `apply` turns into a deduplicated
  // copy of the list.
  if (table == nullptr) return patch;

  if (const toml::node* clear = table->get("clear")) {
    if (const auto* flag = clear->as_boolean()) patch.clear = flag->get();
  }
  patch.remove = strings_of(table->get("remove"));
  patch.prepend = strings_of(table->get("prepend"));
  patch.add = strings_of(table->get("add"));
  if (const toml::table* replace = table->get_as<toml::table>("replace")) {
    for (const auto& [old_name, new_name] : *replace) {
      if (const auto* text = new_name.as_string()) {
        patch.replace.emplace_back(std::string(old_name.str()), text->get());
      }
    }
  }
  const auto anchored = [&](std::string_view key, auto& out) {
    if (const toml::table* pairs = table->get_as<toml::table>(key)) {
      for (const auto& [anchor, names] : *pairs) {
        // An anchor whose value is not an array gets an empty name list and so inserts nothing.
        out.emplace_back(std::string(anchor.str()), strings_of(&names));
      }
    }
  };
  anchored("after", patch.after);
  anchored("before", patch.before);
  return patch;
}

ListOverride::Names ListOverride::apply(const Names& list) const {
  Names result;
  if (replacement) {
    result = *replacement;
  } else {
    if (!clear) result = list;
    if (!remove.empty()) {
      std::erase_if(result, [&](const std::string& name) {
        return std::find(remove.begin(), remove.end(), name) != remove.end();
      });
    }
    for (const auto& [old_name, new_name] : replace) {
      const auto it = std::find(result.begin(), result.end(), old_name);
      if (it != result.end()) *it = new_name;
    }
    insert_at_anchor(result, after, true);
    insert_at_anchor(result, before, false);
    // Prepend and add run after the anchored inserts, and deduplication keeps first occurrences,
    // so a prepended name moves to the front while an added name already in the list stays where
    // it was.
    result.insert(result.begin(), prepend.begin(), prepend.end());
    result.insert(result.end(), add.begin(), add.end());
  }
  // Example: [a,b,c] with remove=[b], after={a=[x]} and add=[a] gives [a,c], then [a,x,c], then
  // [a,x,c,a], and deduplication leaves [a,x,c].
  drop_duplicates(result);
  return result;
}

bool is_list_override(const toml::table& table) {
  return std::any_of(kOpKeys.begin(), kOpKeys.end(),
                     [&](std::string_view key) { return table.contains(key); });
}

ReportOverride ReportOverride::from_table(const toml::table& report) {
  const auto patch = [&](std::string_view key) {
    const toml::node* value = report.get(key);
    return value != nullptr ? ListOverride::parse(*value) : ListOverride{};
  };
  return ReportOverride{patch("columns"), patch("card"), patch("stats"), patch("size"),
                        patch("filter")};
}

ReportOverride ReportOverride::from_config(const toml::table& language) {
  if (const toml::table* report = language.get_as<toml::table>("report")) {
    return from_table(*report);
  }
  return ReportOverride{};
}

}  // namespace api
