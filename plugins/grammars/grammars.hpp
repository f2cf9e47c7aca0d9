// The tree-sitter grammars compiled into the program, by name: "rust",
// "python", "javascript", "typescript", "tsx", "go", "c", "cpp", "c_sharp".
#pragma once

#include <span>
#include <string_view>

#include <tree_sitter/api.h>

namespace plugins::grammars {

// The grammar of that name, or nullptr.
const TSLanguage* by_name(std::string_view name);

// Every grammar name, in the order above.
std::span<const std::string_view> names();

}  // namespace plugins::grammars
