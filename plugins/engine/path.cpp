/*
 * Holds a walk's path over one text and slices node texts from that text. It lends out one cursor,
 * created on first use, which the destructor deletes only if it was created.
 */
#include "plugins/engine/path.hpp"

namespace plugins::engine {

Path::~Path() {
  if (has_scratch_) ts_tree_cursor_delete(&scratch_);
}

std::string_view Path::text_of(TSNode node) const {
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  if (start > end || end > text_.size()) return {};
  return text_.substr(start, end - start);
}

TSTreeCursor& Path::scratch(TSNode node) const {
  if (has_scratch_) {
    ts_tree_cursor_reset(&scratch_, node);
  } else {
    scratch_ = ts_tree_cursor_new(node);
    has_scratch_ = true;
  }
  return scratch_;
}

}  // namespace plugins::engine
