/*
 * Finds a file's bytes in the key-sorted table by binary search.
 */
#include "platform/embed/embed.hpp"

#include <algorithm>

namespace embed {

std::optional<std::string_view> Table::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, std::string_view k) { return e.key < k; });
  // lower_bound stops at the first key not less than the one sought, so a different key there
  // means the key is absent.
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return it->data;
}

}  // namespace embed
