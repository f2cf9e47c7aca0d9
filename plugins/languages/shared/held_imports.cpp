#include "plugins/languages/shared/held_imports.hpp"

#include "platform/text/escape.hpp"

namespace plugins::shared {

void HeldImports::warn(std::string_view lang, std::string_view one, std::string_view many,
                       const std::filesystem::path& root, std::string_view tail) const {
  counted_.warn(lang, one, many, root, "; " + std::string(tail));
}

std::string folder_list(std::span<const std::string> folders, std::size_t shown) {
  std::string list;
  for (std::size_t i = 0; i < folders.size() && i < shown; ++i) {
    if (i != 0) list += ", ";
    text::append_escaped(list, folders[i]);
  }
  if (folders.size() > shown) list += " and " + std::to_string(folders.size() - shown) + " more";
  return list;
}

std::string quoted_list(std::span<const std::string> texts) {
  std::string list;
  for (const std::string& one : texts) list += (list.empty() ? "" : ", ") + text::quoted(one);
  return list;
}

}  // namespace plugins::shared
