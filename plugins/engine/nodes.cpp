#include "plugins/engine/nodes.hpp"

#include "platform/text/utf8.hpp"

namespace plugins::engine {

bool is_inserted(TSNode node) {
  // An inserted token has no text: the width, cheaper to read, spares most
  // nodes the other tests.
  return ts_node_start_byte(node) == ts_node_end_byte(node) && (ts_node_is_missing(node) || ts_node_has_error(node));
}

std::optional<TokenRows> token_rows(TSNode node) {
  if (ts_node_start_byte(node) == ts_node_end_byte(node)) return std::nullopt;
  const TSPoint start = ts_node_start_point(node);
  const TSPoint end = ts_node_end_point(node);
  // A token with text that ends at the start of a row holds the line feed
  // before it, so it ends on a later row than it starts.
  return TokenRows{start.row, end.column > 0 ? end.row : end.row - 1};
}

std::optional<TSNode> find_descendant_of_kind(TSTreeCursor& cursor, TSNode node, KindId kind) {
  if (!kind.resolved()) return std::nullopt;
  ts_tree_cursor_reset(&cursor, node);
  for (;;) {
    const TSNode here = ts_tree_cursor_current_node(&cursor);
    if (kind.matches(ts_node_symbol(here))) return here;
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    for (;;) {
      if (ts_tree_cursor_goto_next_sibling(&cursor)) break;
      // The cursor was reset to `node`, so it cannot climb above it.
      if (!ts_tree_cursor_goto_parent(&cursor)) return std::nullopt;
    }
  }
}

std::optional<TSNode> find_descendant_of_kind(TSNode node, KindId kind) {
  TSTreeCursor cursor = ts_tree_cursor_new(node);
  auto found = find_descendant_of_kind(cursor, node, kind);
  ts_tree_cursor_delete(&cursor);
  return found;
}

bool has_child_of_kind(const Path& path, TSNode node, KindId kind) {
  if (!kind.resolved()) return false;
  return any_child(path, node, [&](TSNode, TSSymbol symbol) { return kind.matches(symbol); });
}

bool has_child_in(const Path& path, TSNode node, const KindSet& kinds) {
  if (kinds.empty()) return false;
  return any_child(path, node, [&](TSNode, TSSymbol symbol) { return kinds.contains(symbol); });
}

bool has_ancestor_of_kind(const Path& path, KindId kind) {
  if (!kind.resolved()) return false;
  for (std::size_t up = 1; const Frame* frame = path.ancestor(up); ++up) {
    if (frame->symbol == kind.value()) return true;
  }
  return false;
}

TSFieldId field_id(const TSLanguage* grammar, std::string_view name) {
  if (grammar == nullptr || name.empty()) return 0;
  return ts_language_field_id_for_name(grammar, name.data(), static_cast<std::uint32_t>(name.size()));
}

std::optional<TSNode> field_child(TSNode node, TSFieldId field) {
  if (field == 0) return std::nullopt;
  const TSNode child = ts_node_child_by_field_id(node, field);
  if (ts_node_is_null(child)) return std::nullopt;
  return child;
}

std::uint32_t count_params(const Path& path, TSFieldId parameters_field, const KindSet& non_arg_kinds) {
  const auto parameters = field_child(path.node(), parameters_field);
  if (!parameters) return 0;
  std::uint32_t count = 0;
  any_child(path, *parameters, [&](TSNode, TSSymbol symbol) {
    if (!non_arg_kinds.contains(symbol)) ++count;
    return false;
  });
  return count;
}

bool valid_utf8(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return text::is_valid_utf8(bytes);
  }
  return true;
}

}  // namespace plugins::engine
