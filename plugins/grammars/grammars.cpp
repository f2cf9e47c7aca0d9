/*
 * Resolves a grammar name to its tree-sitter language through a fixed table of the entry points
 * declared above, and lists those names. by_name compares names in table order and calls the
 * loader only on a match, so an unknown or empty name gives nullptr.
 */
#include "plugins/grammars/grammars.hpp"

#include <array>

extern "C" {
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_c_sharp();
}

namespace plugins::grammars {
namespace {

struct Grammar {
  std::string_view name;
  const TSLanguage* (*load)();
};

constexpr std::array<Grammar, 9> kGrammars{{
    {"rust", tree_sitter_rust},
    {"python", tree_sitter_python},
    {"javascript", tree_sitter_javascript},
    {"typescript", tree_sitter_typescript},
    {"tsx", tree_sitter_tsx},
    {"go", tree_sitter_go},
    {"c", tree_sitter_c},
    {"cpp", tree_sitter_cpp},
    {"c_sharp", tree_sitter_c_sharp},
}};

// names() reads only this array, never kGrammars, so each grammar added there must be added here
// too, at the same place.
constexpr std::array<std::string_view, 9> kNames{"rust", "python", "javascript", "typescript", "tsx",
                                                 "go",   "c",      "cpp",        "c_sharp"};

}  // namespace

const TSLanguage* by_name(std::string_view name) {
  for (const auto& g : kGrammars) {
    if (g.name == name) return g.load();
  }
  return nullptr;
}

std::span<const std::string_view> names() { return kNames; }

}  // namespace plugins::grammars
