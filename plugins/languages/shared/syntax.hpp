// Owning handles of the tree-sitter parser, syntax tree and tree cursor, so
// that none outlives the file it was made for.
#pragma once

#include <memory>
#include <string_view>

#include <tree_sitter/api.h>

#include "platform/error/error.hpp"
#include "plugins/config/roles.hpp"

namespace plugins::shared {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using Tree = std::unique_ptr<TSTree, TreeDeleter>;

// A parser bound to one grammar, reused from file to file: each parse starts
// from scratch.
class Parser {
 public:
  // A parser for `grammar`, or the reason it cannot be set (no grammar, or
  // an ABI version this runtime does not read).
  static error::Result<Parser> for_grammar(const TSLanguage* grammar);

  // The tree of `bytes`, parsed within its budget of work
  // (engine/parse.hpp); null when the parse yields none. A tree with syntax
  // errors is a tree.
  struct Parse {
    Tree tree;
    bool over_budget = false;  // no tree for running out of the budget
  };
  Parse parse(std::string_view bytes) const;

 private:
  struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
  };
  explicit Parser(TSParser* parser) : parser_(parser) {}

  std::unique_ptr<TSParser, ParserDeleter> parser_;
};

// A tree cursor freed on every way out.
class Cursor {
 public:
  explicit Cursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  ~Cursor() { ts_tree_cursor_delete(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  TSTreeCursor* get() { return &cursor_; }

 private:
  TSTreeCursor cursor_;
};

// The ids of the named node kind `kind` in the grammar (none for a kind the
// grammar lacks or a null grammar).
config::KindSet named_kind(const TSLanguage* grammar, std::string_view kind);
// Calls `visit(node)` for each node below `top`, in pre-order, with
// `cursor` (reset to `top`); `visit` answers whether to go below the node.
// The path is kept in the cursor, not on the call stack, so a tree of any
// depth is walked.
template <class Visit>
void walk_below(TSTreeCursor* cursor, TSNode top, Visit&& visit) {
  ts_tree_cursor_reset(cursor, top);
  if (!ts_tree_cursor_goto_first_child(cursor)) return;
  size_t depth = 1;
  while (true) {
    if (visit(ts_tree_cursor_current_node(cursor)) && ts_tree_cursor_goto_first_child(cursor)) {
      ++depth;
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(cursor)) {
      if (--depth == 0) return;
      ts_tree_cursor_goto_parent(cursor);
    }
  }
}

// The source text of a node.
inline std::string_view node_text(TSNode node, std::string_view source) {
  const uint32_t start = ts_node_start_byte(node);
  const uint32_t end = ts_node_end_byte(node);
  if (start > end || end > source.size()) return {};
  return source.substr(start, end - start);
}

}  // namespace plugins::shared
