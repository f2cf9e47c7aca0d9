/*
 * Reads a table's `source_extensions` list. Moves the shared header extension from the C table to
 * the C++ table once the `.h` headers are judged to be C++.
 */
#include "plugins/languages/cfamily/headers.hpp"

#include <algorithm>

#include "plugins/languages/shared/table.hpp"

namespace plugins::cfamily {

std::vector<std::string> source_extensions(const toml::table& lang) {
  return shared::string_list(lang, "source_extensions");
}

void give_headers_to_cpp(toml::table& c, toml::table& cpp) {
  // Items that are not strings never match.
  const auto shared = [](const toml::node& item) {
    const auto* text = item.as_string();
    return text && text->get() == kSharedHeader;
  };
  if (toml::array* extensions = c["extensions"].as_array()) {
    // Walking backwards means erasing index i leaves the unchecked items in place; every copy is
    // removed, so ["c", "h", "h"] becomes ["c"].
    for (size_t i = extensions->size(); i-- > 0;) {
      if (shared((*extensions)[i])) extensions->erase(extensions->begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (toml::array* extensions = cpp["extensions"].as_array()) {
    // Appended only when absent, so the C++ table holds a single "h".
    if (std::none_of(extensions->begin(), extensions->end(), shared)) extensions->push_back(std::string(kSharedHeader));
  }
}

}  // namespace plugins::cfamily
