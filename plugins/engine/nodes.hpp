// Operations on syntax nodes that the dialects' hooks share. Kinds are given
// as `KindId`s: an id the grammar lacks (0xFFFF) never matches, not even an
// error node, which carries the same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <tree_sitter/api.h>

#include "plugins/config/kinds.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/engine/path.hpp"

namespace plugins::engine {

using config::KindId;
using config::KindSet;

// Whether `node` is a token the parser inserted to recover from a syntax
// error (a missing `;` or `)`, an identifier): one it marks missing, or a
// node of no text that holds such a token alone and so the error without
// the mark (a C# identifier whose inserted token the grammar hides). A node
// of no text that holds no error is written in the file: the empty content
// of a raw string.
bool is_inserted(TSNode node);

// The rows, first and last, that a token's text covers: from the row it
// starts on to the row it ends in, that last one left out when the token ends
// just after its line feed. Nothing for a token without text.
struct TokenRows {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};
std::optional<TokenRows> token_rows(TSNode node);

// The first node, in pre-order, of `node`'s subtree (`node` itself included)
// whose kind is `kind`; nothing when there is none. Walks with `cursor`
// (reset to `node`), without recursion.
std::optional<TSNode> find_descendant_of_kind(TSTreeCursor& cursor, TSNode node, KindId kind);
// The same with a cursor of its own.
std::optional<TSNode> find_descendant_of_kind(TSNode node, KindId kind);

// Calls `visit(child, kind id)` on each child of `node` in order, named and
// anonymous, until it returns true; returns whether it did.
template <class Visit>
bool any_child(const Path& path, TSNode node, Visit&& visit) {
  TSTreeCursor& cursor = path.scratch(node);
  if (!ts_tree_cursor_goto_first_child(&cursor)) return false;
  do {
    const TSNode child = ts_tree_cursor_current_node(&cursor);
    if (visit(child, ts_node_symbol(child))) return true;
  } while (ts_tree_cursor_goto_next_sibling(&cursor));
  return false;
}

// Whether some child of `node` is of kind `kind`; false for a kind the
// grammar lacks.
bool has_child_of_kind(const Path& path, TSNode node, KindId kind);
// Whether some child of `node` has a kind in `kinds`.
bool has_child_in(const Path& path, TSNode node, const KindSet& kinds);

// Whether a proper ancestor of the path's node, up to the root of the whole
// parsed tree, is of kind `kind`.
bool has_ancestor_of_kind(const Path& path, KindId kind);

// The field id of `name` in the grammar; 0 (no field) when it has none.
TSFieldId field_id(const TSLanguage* grammar, std::string_view name);

// The child of `node` in the field `field`; nothing for field 0 or when the
// node has no such child.
std::optional<TSNode> field_child(TSNode node, TSFieldId field);

// The default argument count of a function or closure: the children of its
// child in the `parameters` field (`parameters_field`), every child counted
// (punctuation and comments included) unless its kind is in `non_arg_kinds`;
// 0 without such a child.
std::uint32_t count_params(const Path& path, TSFieldId parameters_field, const KindSet& non_arg_kinds);

// Whether `bytes` is well-formed UTF-8 (ASCII checked inline).
bool valid_utf8(std::string_view bytes);

}  // namespace plugins::engine
