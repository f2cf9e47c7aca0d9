/*
 * Looks up embedded texts by path in the generated table, and stops the program with a message on
 * standard error when a text is missing or faulty.
 */
#include "plugin-api/texts.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace api {

std::string_view embedded_text(std::string_view path) {
  if (auto found = texts_table().find(path)) return *found;
  // embedded_fault never returns, so no return follows; the message reads, for example, "internal
  // error: x is embedded: no such text in this build".
  embedded_fault(std::string(path) + " is embedded", "no such text in this build");
}

void embedded_fault(std::string_view what, std::string_view detail) {
  // The "%.*s" form with an explicit length is needed because a string_view need not end in a null
  // byte.
  std::fprintf(stderr, "internal error: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace api
