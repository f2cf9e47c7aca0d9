/*
 * Formats the held-imports warning and the lists that warnings name. The counting itself is done
 * by `LostImports`.
 */
#include "plugins/languages/shared/held_imports.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"

namespace plugins::shared {

void HeldImports::warn(std::string_view lang, std::string_view one, std::string_view many,
                       const std::filesystem::path& root, std::string_view tail) const {
  counted_.warn(lang, one, many, root, "; " + std::string(tail));
}

std::string folder_list(std::span<const std::string> folders, std::size_t shown) {
  // Shows at most `shown` names but passes the full size, so 29 folders with `shown` 3 give three
  // names and "and 26 more".
  return text::listed_escaped(folders.first(std::min(shown, folders.size())), folders.size());
}

std::string quoted_list(std::span<const std::string> texts) {
  std::string list;
  for (const std::string& one : texts) list += (list.empty() ? "" : ", ") + text::quoted(one);
  return list;
}

}  // namespace plugins::shared
