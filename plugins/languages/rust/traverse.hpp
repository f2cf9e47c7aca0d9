// The default traversal of a Rust syntax tree: every node below a start
// node, in source order, with the visitor taking over where it wants. It
// does not enter the token lists of macro invocations, macro definitions and
// attributes, nor `use` trees (a `use` item's visibility is entered).
//
// Each node comes with the attributes that precede it among its siblings
// (attribute items and outer doc comments, plain comments between them passed
// over), so a visitor sees an item's outer attributes where the grammar
// leaves them: before the item, as siblings.
//
// Like the engine's walks it moves a tree cursor and keeps its ancestors on
// an explicit stack, so no depth of nesting reaches the call stack.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/languages/rust/syntax.hpp"

namespace plugins::rust {

class Walker {
 public:
  explicit Walker(const SourceFile& file) : file_(file) {}
  ~Walker() {
    if (has_cursor_) ts_tree_cursor_delete(&cursor_);
  }
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  const SourceFile& file() const { return file_; }
  TSNode node() const { return frames_.back().node; }
  TSSymbol symbol() const { return frames_.back().symbol; }
  // The node's field in its parent; 0 for none (and for the start node).
  TSFieldId field() const { return frames_.back().field; }
  // The kind `up` levels above (1: the parent); 0 above the start node.
  TSSymbol ancestor(std::size_t up) const {
    return up < frames_.size() ? frames_[frames_.size() - 1 - up].symbol : 0;
  }
  // The attributes before the node among its siblings.
  std::span<const Attribute> attrs() const {
    const Frame& f = frames_.back();
    return std::span(pending_).subspan(f.attrs_begin, f.attrs_end - f.attrs_begin);
  }

  // Calls `visitor.enter(walker)` at `start` and at every node below it that
  // the default traversal reaches, in source order; a false return skips the
  // node's children. `start_attrs` are the start node's own attributes.
  template <class Visitor>
  void run(TSNode start, std::span<const Attribute> start_attrs, Visitor& visitor);

 private:
  struct Frame {
    TSNode node;
    TSSymbol symbol;
    TSFieldId field;
    std::uint32_t attrs_begin;  // its attributes: pending_[attrs_begin, attrs_end)
    std::uint32_t attrs_end;
    std::uint32_t run_begin;  // the attributes among its children start here
    bool ends_run;            // a node that takes the attributes before it
  };

  // Pushes the frame of the cursor's node, a child of the last frame;
  // false when the traversal leaves the child alone.
  bool arrive();
  // Leaves the last frame's node.
  void leave() {
    const Frame done = frames_.back();
    frames_.pop_back();
    pending_.resize(done.ends_run ? done.attrs_begin : done.run_begin);
  }
  // Moves to the next sibling the traversal visits and enters it (true), or
  // back to the parent (false).
  template <class Visitor>
  bool next_sibling(Visitor& visitor, bool& descend) {
    while (ts_tree_cursor_goto_next_sibling(&cursor_)) {
      if (arrive()) {
        descend = visitor.enter(*this);
        return true;
      }
    }
    ts_tree_cursor_goto_parent(&cursor_);
    return false;
  }

  const SourceFile& file_;
  TSTreeCursor cursor_{};
  bool has_cursor_ = false;
  std::vector<Frame> frames_;
  std::vector<Attribute> pending_;
};

inline bool Walker::arrive() {
  const Kinds& k = kinds();
  const TSNode node = ts_tree_cursor_current_node(&cursor_);
  const TSSymbol symbol = ts_node_symbol(node);
  const TSFieldId field = ts_tree_cursor_current_field_id(&cursor_);
  const Frame& parent = frames_.back();
  if (symbol == k.token_tree || symbol == k.macro_rule) return false;
  if (parent.symbol == k.use_declaration && field == k.f_argument) return false;
  const auto size = static_cast<std::uint32_t>(pending_.size());
  if (!ts_node_is_named(node)) {
    frames_.push_back(Frame{node, symbol, field, size, size, size, false});
    return true;
  }
  if (symbol == k.attribute_item || symbol == k.line_comment || symbol == k.block_comment) {
    const auto style = attribute_style(node);
    if (style == AttrStyle::Outer || style == AttrStyle::OuterDoc) {
      pending_.push_back(Attribute{node, *style});
      frames_.push_back(Frame{node, symbol, field, size + 1, size + 1, size + 1, false});
      return true;
    }
    // A plain comment keeps the run going.
    if (!style) {
      frames_.push_back(Frame{node, symbol, field, size, size, size, false});
      return true;
    }
  }
  frames_.push_back(Frame{node, symbol, field, parent.run_begin, size, size, true});
  return true;
}

template <class Visitor>
void Walker::run(TSNode start, std::span<const Attribute> start_attrs, Visitor& visitor) {
  if (has_cursor_) {
    ts_tree_cursor_reset(&cursor_, start);
  } else {
    cursor_ = ts_tree_cursor_new(start);
    has_cursor_ = true;
  }
  frames_.clear();
  pending_.assign(start_attrs.begin(), start_attrs.end());
  const auto n = static_cast<std::uint32_t>(pending_.size());
  frames_.push_back(Frame{start, ts_node_symbol(start), 0, 0, n, n, false});

  bool descend = visitor.enter(*this);
  for (;;) {
    if (descend && ts_tree_cursor_goto_first_child(&cursor_)) {
      if (arrive()) {
        descend = visitor.enter(*this);
        continue;
      }
      if (next_sibling(visitor, descend)) continue;
      // No child is visited: the cursor is back on the node, which ends now.
    }
    for (;;) {
      if (frames_.size() == 1) return;
      leave();
      if (next_sibling(visitor, descend)) break;
    }
  }
}

}  // namespace plugins::rust
