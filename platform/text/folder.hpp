// The folder of a path written with "/": the text before its last "/"
// ("a/b" of "a/b/c.py"), empty for a name at the root and for "/x".
// Inline: the walks ask it of every file they list.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

inline std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace text
