// Item qualifiers that the tree-sitter Rust grammar does not know, blanked
// before a parse so that the items around them parse cleanly:
//  - `unsafe` of an `unsafe extern "ABI" { … }` block (the `unsafe` of an
//    `unsafe extern "C" fn` stays: the grammar reads it);
//  - `safe` of the edition-2024 `safe fn` and `safe static` items of such a
//    block.
// Each is replaced by as many spaces as it has bytes, so every other byte
// keeps its line and column. Only whole identifier tokens of the code are
// touched: never text in strings, characters or comments, never a part of a
// longer identifier such as `unsafe_x` or `r#safe`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plugins::rust {

// The text with those qualifiers blanked, or nothing when it holds none.
std::optional<std::string> blank_qualifiers(std::string_view text);

}  // namespace plugins::rust
