/*
 * Looks up the configuration chain of a plugin name and returns a fixed sentence for it; C and C++
 * share one sentence, and JavaScript and TypeScript share another.
 */
#include "cli/pipeline/unread_kinds.hpp"

#include "plugins/config/layers.hpp"

namespace cli::pipeline {

std::string_view unread_kinds(std::string_view lang) {
  using plugins::config::Chain;
  const auto chain = plugins::config::chain_of_plugin(lang);
  // A name with no chain gives an empty view.
  if (!chain) return {};
  switch (*chain) {
    case Chain::C:
    case Chain::Cpp:
      return "a header the other C-family language holds, a .def file";
    case Chain::JavaScript:
    case Chain::TypeScript:
      return "a stylesheet, an image, a JSON file or a .svelte or .vue component a script imports";
    default:
      return {};
  }
}

}  // namespace cli::pipeline
