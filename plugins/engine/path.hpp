// The node a walk stands on, with every ancestor up to the root of the parsed
// tree. The measuring walks keep it as an explicit stack (no recursion: a
// generated file may nest hundreds of thousands of levels), and a unit's
// measurement starts from the ancestors its unit walk already holds, so that
// ancestor tests see the whole tree, not only the measured subtree.
//
// It also lends the hooks a scratch cursor for scans of a node's children;
// `ts_node_child(i)` costs O(i) and `ts_node_parent` re-descends from the
// root, so neither is used in a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace plugins::engine {

struct Frame {
  TSNode node;
  TSSymbol symbol;  // ts_node_symbol(node): the public kind id
  // What the dialect's `carry` hook answered for the node: facts about its
  // ancestors that its children inherit, so that no hook walks up the path.
  std::uint32_t carried = 0;
};

class Path {
 public:
  // `text` is the parsed text; node texts are slices of it.
  explicit Path(std::string_view text) : text_(text) {}
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  void push(TSNode node) { frames_.push_back(Frame{node, ts_node_symbol(node), 0}); }
  // Records the dialect's carried facts of the node at the end of the path.
  void set_carried(std::uint32_t carried) { frames_.back().carried = carried; }
  void pop() { frames_.pop_back(); }
  std::size_t size() const { return frames_.size(); }

  // The node at the end of the path, and its kind id.
  TSNode node() const { return frames_.back().node; }
  TSSymbol symbol() const { return frames_.back().symbol; }
  // The ancestor `up` levels above the node (1: its parent); nullptr above
  // the root of the tree.
  const Frame* ancestor(std::size_t up) const {
    return up < frames_.size() ? &frames_[frames_.size() - 1 - up] : nullptr;
  }
  const Frame* parent() const { return ancestor(1); }

  std::string_view text() const { return text_; }
  // The bytes of `node`; empty when its range lies outside the text.
  std::string_view text_of(TSNode node) const;

  // A cursor standing on `node`, shared by every scan of this path: a scan
  // must finish before the next one starts.
  TSTreeCursor& scratch(TSNode node) const;

 private:
  std::vector<Frame> frames_;
  std::string_view text_;
  mutable TSTreeCursor scratch_{};
  mutable bool has_scratch_ = false;
};

}  // namespace plugins::engine
